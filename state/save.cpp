#include "state/save.h"

#include "engine/core/boundedJson.h"
#include "services/files/atomicFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void logLine(const std::string& line) { std::cerr << line << '\n'; }

// Empty maps and lists are both stored as "[]": the game's records came from a table-based
// encoder that cannot tell them apart, and every reader is written to take [] as an empty map.
// The depth is checked first, so this walk (and the dump after it) never recurses further
// than the bound that every stored record is read with.
json emptyAsArray(const json& value) {
    if (value.is_object()) {
        if (value.empty()) return json::array();
        json out = json::object();
        for (const auto& [key, item] : value.items()) out[key] = emptyAsArray(item);
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& item : value) out.push_back(emptyAsArray(item));
        return out;
    }
    return value;
}

std::optional<std::string> encodeRecord(const json& record, const fs::path& where) {
    if (qh::jsonDepth(record) > qh::kMaxJsonDepth) {
        // Nothing the game reads goes this deep, and the file could not be read back whole.
        logLine("settings store: not saving " + where.string() + ": the record is nested more than " +
                std::to_string(qh::kMaxJsonDepth) + " levels deep");
        return std::nullopt;
    }
    try {
        return emptyAsArray(record).dump();
    } catch (const json::exception& e) {
        // Only a text that is not UTF-8 gets here; better to keep the old file than to store
        // a mangled name.
        logLine("settings store: not saving " + where.string() + ": " + e.what());
        return std::nullopt;
    }
}

std::string toBase64(const std::string& text) {
    if (text.empty()) return {};
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// Line breaks and blanks are allowed anywhere in the Base64 text, so a file wrapped by another
// tool still loads.
std::optional<std::string> fromBase64(const std::string& content) {
    std::string text;
    text.reserve(content.size());
    for (char c : content)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text.push_back(c);
    if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock fills the padded tail with zero bytes instead of dropping it.
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

// A stored record is a JSON object, or [] for a record with nothing in it.
// Parts nested deeper than the bound are left out (and `trimmed` says so); the rest still counts.
std::optional<json> decodeRecord(const std::string& text, const fs::path& where, bool& trimmed) {
    qh::BoundedJson parsed = qh::parseBoundedJson(text);
    json& value = parsed.value;
    trimmed = parsed.trimmed;
    if (value.is_discarded()) {
        logLine("settings store: " + where.string() + " is not valid JSON, not loaded");
        return std::nullopt;
    }
    if (!value.is_object() && !(value.is_array() && value.empty())) {
        logLine("settings store: " + where.string() + " holds a " + value.type_name() +
                " instead of a record, not loaded");
        return std::nullopt;
    }
    if (trimmed)
        logLine("settings store: " + where.string() + " holds values nested more than " +
                std::to_string(qh::kMaxJsonDepth) + " levels deep; those were left out");
    return value;
}

}  // namespace

Save::Save(fs::path documentsDir) : dir_(std::move(documentsDir)) {}

bool Save::writeAtomically(const std::string& fileName, const std::string& content) {
    if (replaying_) return false;  // a replay writes nothing; the file is not behind for it
    const bool ok = qh::writeFileAtomically(dir_ / fileName, content);
    if (ok)
        behind_.erase(fileName);
    else
        behind_.insert(fileName);
    return ok;
}

std::optional<std::string> Save::readWhole(const std::string& fileName) {
    return qh::readWholeFile(dir_ / fileName);
}

bool Save::saveTable(const json& record, const std::string& fileName) {
    try {
        const auto text = encodeRecord(record, dir_ / fileName);
        return text && writeAtomically(fileName, toBase64(*text));
    } catch (const std::exception& e) {
        logLine("settings store: cannot write " + (dir_ / fileName).string() + ": " + e.what());
        return false;
    }
}

bool Save::saveTable1(const json& record, const std::string& fileName) {
    try {
        const auto text = encodeRecord(record, dir_ / fileName);
        return text && writeAtomically(fileName, *text);
    } catch (const std::exception& e) {
        logLine("settings store: cannot write " + (dir_ / fileName).string() + ": " + e.what());
        return false;
    }
}

std::optional<json> Save::decode(const std::string& text, const std::string& fileName) {
    bool trimmed = false;
    auto record = decodeRecord(text, dir_ / fileName, trimmed);
    if (record && trimmed)
        trimmed_.insert(fileName);
    else
        trimmed_.erase(fileName);
    return record;
}

std::optional<json> Save::loadTable(const std::string& fileName) {
    trimmed_.erase(fileName);
    try {
        const auto content = readWhole(fileName);
        if (!content) return std::nullopt;
        const auto text = fromBase64(*content);
        if (!text) {
            logLine("settings store: " + (dir_ / fileName).string() +
                    " is not Base64 text, not loaded");
            return std::nullopt;
        }
        return decode(*text, fileName);
    } catch (const std::exception& e) {
        logLine("settings store: cannot read " + (dir_ / fileName).string() + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<json> Save::loadTable1(const std::string& fileName) {
    trimmed_.erase(fileName);
    try {
        const auto content = readWhole(fileName);
        if (!content) return std::nullopt;
        return decode(*content, fileName);
    } catch (const std::exception& e) {
        logLine("settings store: cannot read " + (dir_ / fileName).string() + ": " + e.what());
        return std::nullopt;
    }
}

bool Save::keepAside(const std::string& fileName) {
    if (replaying_) return false;
    const fs::path path = dir_ / fileName;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    return qh::keepAside(path).has_value();
}
