#include "tests/support/printers.h"

#include <ostream>
#include <string>

namespace qh {
namespace {

template <class T>
void optional(std::ostream& os, const char* name, const std::optional<T>& v) {
    os << ", " << name << " ";
    if (v)
        os << *v;
    else
        os << "none";
}

// Stored text that is not UTF-8 still prints (dump would throw on it).
std::string text(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

void PrintTo(const Color& c, std::ostream* os) {
    *os << "Color{" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << "}";
}

void PrintTo(const Tint& t, std::ostream* os) { *os << "Tint{" << t.r << ", " << t.g << ", " << t.b << "}"; }

void PrintTo(const ScoreEntry& s, std::ostream* os) { *os << "[" << s.score << ", \"" << s.date << "\"]"; }

void PrintTo(const Achievement& a, std::ostream* os) {
    *os << "Achievement{\"" << a.name << "\", file \"" << a.filename << "\", id \"" << a.id << "\", tier " << a.typ
        << (a.showed ? ", showed" : ", not showed") << ", \"" << a.description << "\" / \"" << a.preDescription
        << "\"}";
}

// The replay's own words for a result, as its file holds them.
void PrintTo(const ReplayResult& r, std::ostream* os) { *os << text(toJson(r)); }

void PrintTo(const Binding& b, std::ostream* os) { *os << "{key \"" << b.key << "\", pad \"" << b.pad << "\"}"; }

void PrintTo(const Bindings& b, std::ostream* os) { *os << text(b.toJson()); }

}  // namespace qh

void PrintTo(const PowerEntry& p, std::ostream* os) {
    *os << "PowerEntry{\"" << p.name << "\", \"" << p.desc << "\", hand " << p.hand << ", level " << p.level;
    qh::optional(*os, "coolDown", p.coolDown);
    *os << ", active " << p.active << ", cost " << p.cost << ", world " << p.worldNr;
    qh::optional(*os, "turnOn", p.turnOn);
    *os << "}";
}

void PrintTo(const Slot& s, std::ostream* os) { *os << "Slot{" << s.left << ", " << s.right << "}"; }

// The stored record: every field by name, as the settings file would hold it.
void PrintTo(const Settings& s, std::ostream* os) { *os << qh::text(toJson(s)); }
