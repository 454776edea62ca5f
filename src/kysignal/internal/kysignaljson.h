#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include <rapidjson/document.h>

#include "kysignal_export.h"
#include "sio_message.h"

// Converts one parsed JSON value into a message tree; byte-buffer placeholders
// ({"_placeholder":true,"num":n}) take buffers[n]. Values that cannot be represented
// (an unsigned number beyond the signed 64-bit range, an unusable placeholder) give an
// empty pointer.
KYSIGNAL_EXPORT sio::message::ptr parse_json(const rapidjson::Value &value,
                                             const std::vector<std::shared_ptr<const std::string>> &buffers);

// Parses text strictly (one JSON value, nothing else) and converts it; text that does
// not parse gives a null node. A number with a fraction or an exponent becomes the
// double nearest to it (infinite when beyond the double range).
KYSIGNAL_EXPORT sio::message::ptr parse_json_text(const std::string &text);

// Appends the compact JSON text of the tree to out (object members in key order,
// doubles in the "%g" form with as many digits as read back to the same value, from six
// up to seventeen, an infinite or NaN double as null, strings with the RFC 8259 escapes;
// empty trees as null).
KYSIGNAL_EXPORT void get_json_str(QString &out, const sio::message::ptr &tree);
