#pragma once

// The bounded reader: calls through it are what the check wants.
namespace ZunoBoundedJson {
nlohmann::json parse(QByteArrayView bytes);
}
