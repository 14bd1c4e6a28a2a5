/*
 * Decides whether a server reply succeeded by reading its rendered "errcode" member as an integer.
 */
#include "wire/json_reply.h"

#include "common/text.h"

namespace sscplan {

bool JsonReply::succeeded() const { return textToInt(errcode()) == 0; }

}  // namespace sscplan
