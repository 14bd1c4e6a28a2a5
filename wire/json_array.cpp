/*
 * Adds and reads the elements of a document's array value, numbering elements from 1. Appends
 * either convert text through valueFromText or copy a whole object or array. Reads find an element
 * by its position, then render it through renderValue or copy it with copyInto.
 */
#include "wire/json_array.h"

namespace sscplan {

bool JsonArray::add(std::string_view text, JsonKind kind) {
    JsonValue* array = mutableValue();
    if (array == nullptr || !array->is_array()) return false;
    std::optional<JsonValue> value = valueFromText(text, kind);
    if (!value) return false;
    array->push_back(std::move(*value));
    return true;
}

bool JsonArray::addValue(const JsonValue* value) {
    JsonValue* array = mutableValue();
    if (array == nullptr || !array->is_array() || value == nullptr || !value->is_structured()) {
        return false;
    }
    // Copy first: `value` may be this array or lie inside it.
    JsonValue copy = *value;
    array->push_back(std::move(copy));
    return true;
}

// Both take the other document's value as it is; addValue refuses anything but an object or array,
// so either method accepts either.
bool JsonArray::addObject(const JsonDocument& other) { return addValue(other.handle()); }

bool JsonArray::addArray(const JsonDocument& other) { return addValue(other.handle()); }

const JsonValue* JsonArray::element(int index) const {
    const JsonValue* array = handle();
    // With 3 elements, indexes 1 to 3 map to positions 0 to 2; 0 or 4 give nullptr.
    if (array == nullptr || !array->is_array() || index < 1 || index > size()) return nullptr;
    return &(*array)[static_cast<std::size_t>(index - 1)];
}

std::string JsonArray::at(int index) const {
    JsonKind kind = JsonKind::Invalid;
    return at(index, kind);
}

std::string JsonArray::at(int index, JsonKind& kind) const {
    const JsonValue* value = element(index);
    kind = kindOf(value);
    return renderValue(value, kind);
}

bool JsonArray::childAt(int index, JsonDocument& target) const {
    return copyInto(element(index), target);
}

int JsonArray::elements(std::vector<std::string>& texts, std::vector<JsonKind>& kinds) const {
    if (valueKind() != JsonKind::Array) return -1;
    const int n = size();
    // Both lists are sized before filling, so slot i holds element i + 1.
    texts.assign(n, std::string());
    kinds.assign(n, JsonKind::Invalid);
    for (int i = 0; i < n; ++i) texts[i] = at(i + 1, kinds[i]);
    return n;
}

}  // namespace sscplan
