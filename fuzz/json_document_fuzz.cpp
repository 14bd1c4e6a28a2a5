// A JSON text from outside, parsed as an object and as an array, then read every way the
// program reads replies: members by name and by number, typed renderings, child copies,
// and serialisation, which must parse back to the same text.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "wire/json_array.h"
#include "wire/json_object.h"

namespace {

using sscplan::JsonArray;
using sscplan::JsonDocument;
using sscplan::JsonKind;
using sscplan::JsonObject;
using sscplan::fuzz::require;

// Every kind, Invalid included, so renderValue is asked for each rendering of any value the parse
// produced.
constexpr JsonKind kKinds[] = {JsonKind::Invalid, JsonKind::Null,   JsonKind::Bool,
                               JsonKind::String,  JsonKind::Int,    JsonKind::Double,
                               JsonKind::Int64,   JsonKind::Object, JsonKind::Array,
                               JsonKind::UInt,    JsonKind::UInt64};

void renderEveryKind(const sscplan::JsonValue* value) {
    for (JsonKind kind : kKinds) JsonDocument::renderValue(value, kind);
}

// Serialises, parses that text again and serialises once more. The second text must equal the
// first and the size must hold, so a single round trip already reaches a fixed point.
template <typename Document>
void checkRoundTrip(const Document& parsed) {
    const std::string text = parsed.toText();
    Document again;
    require(again.parse(text), "a serialised document parses");
    require(again.toText() == text, "serialising is stable");
    require(again.size() == parsed.size(), "a reparsed document keeps its size");
}

void readObject(std::string_view text) {
    JsonObject object;
    if (!object.parse(text)) {
        // A text refused as an object must leave nothing behind.
        require(object.isEmpty(), "a refused text leaves the document empty");
        return;
    }
    checkRoundTrip(object);
    renderEveryKind(object.handle());
    std::vector<std::string> keys, texts;
    std::vector<JsonKind> kinds;
    // members may answer -1 instead of the count, and both answers are accepted.
    const int count = object.members(keys, texts, kinds);
    require(count == object.size() || count == -1, "members counts every member");
    // Indexes run from 0 to size + 1, one past each end, so the by-number readers also meet
    // positions outside the object.
    for (int i = 0; i <= object.size() + 1; ++i) {
        JsonKind kind = JsonKind::Invalid;
        std::string key;
        object.memberAt(i, kind, key);
        JsonObject childObject;
        JsonArray childArray;
        object.childAt(i, childObject, key);
        object.childAt(i, childArray, key);
        // Names come from the list filled by members and are used 1-based, so only positions it
        // filled are read by name.
        if (i >= 1 && i <= count) {
            JsonKind byName = JsonKind::Invalid;
            object.get(keys[i - 1], byName);
            object.getChild(keys[i - 1], childObject);
            object.getChild(keys[i - 1], childArray);
        }
    }
    // The reply readers' own members, and copies of the document into itself.
    for (const char* key : {"errcode", "msg", "data", "token"}) object.get(key);
    // Copies the object into itself as a child, then stores the raw input under two names declared
    // as number kinds, whatever it holds. The last toText serialises that result.
    object.setChild("self", object);
    object.set("errcode", text, JsonKind::Int);
    object.set("msg", text, JsonKind::Double);
    object.toText();
}

void readArray(std::string_view text) {
    JsonArray array;
    // Unlike the object case, a refused array is not checked for emptiness.
    if (!array.parse(text)) return;
    checkRoundTrip(array);
    std::vector<std::string> texts;
    std::vector<JsonKind> kinds;
    const int count = array.elements(texts, kinds);
    require(count == array.size() || count == -1, "elements counts every element");
    for (int i = 0; i <= array.size() + 1; ++i) {
        JsonKind kind = JsonKind::Invalid;
        array.at(i, kind);
        JsonObject childObject;
        JsonArray childArray;
        array.childAt(i, childObject);
        array.childAt(i, childArray);
    }
    // Adds the array to itself, then appends the raw input once for each kind.
    array.addArray(array);
    for (JsonKind kind : kKinds) array.add(text, kind);
    array.toText();
}

}  // namespace

// Every input is tried both as an object and as an array. The entry always returns 0, so failures
// surface only through require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = sscplan::fuzz::inputText(data, size);
    readObject(text);
    readArray(text);
    return 0;
}
