/*
 * Serves house ads from a folder over a loopback HTTP server: a decision word, one description
 * after another in turn, and the ads' pages with their files. start() creates the server with
 * handle() as its handler, which notes the path, splits it and picks an answer by its pieces; a
 * path that fits no route gets 404. Files are read again for each request, so edits show without a
 * restart. The mutex guards the request list and the rotation counter.
 */
#include "tools/adserver/adServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qh::adserver {

namespace fs = std::filesystem;

// With no slash allowed and no leading dot, ".." is refused and a name stays a single entry of the
// folder it is joined to.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

namespace {

// Empty pieces are dropped, so "/ads/x" and "/ads/x/" both give "ads" and "x".
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool digits(const std::string& s) {
    // At most nine digits pass; the callers check only the form and never use the number.
    return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The comparison is case-sensitive: ".PNG" is sent as application/octet-stream.
std::string typeOf(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    return "application/octet-stream";
}

http::ServerResponse answer(int status, std::string body, const std::string& type = "text/plain; charset=utf-8") {
    http::ServerResponse r;
    r.status = status;
    r.headers.push_back({"Content-Type", type});
    r.headers.push_back({"Cache-Control", "no-store"});
    r.body = std::move(body);
    return r;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the placeholder
    // is not expanded again. The placeholder must not be empty, or the loop would not end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

AdServer::AdServer(AdServerOptions options) : options_(std::move(options)) {}

// The handler holds a pointer to this object, so the server is stopped before the members it uses
// are destroyed.
AdServer::~AdServer() { stop(); }

int AdServer::start(int port) {
    if (!server_)
        server_ = std::make_unique<http::LoopbackServer>(
            [this](const http::ServerRequest& r) { return handle(r); }, std::size_t{1} << 16);
    return server_->start(port);
}

void AdServer::stop() {
    if (server_) server_->stop();
}

// Ends in a slash, so a page writes "{{base}}ads/x" with no slash between; empty until the first
// start().
std::string AdServer::baseUrl() const { return server_ ? server_->baseUrl() + "/" : std::string(); }

std::vector<std::string> AdServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> AdServer::descriptions() const {
    // A fixed ad is returned without checking that its file exists; handle() does that.
    if (!options_.ad.empty()) return {options_.ad};
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(options_.dir / "descriptions", ec))
        if (e.path().extension() == ".html") names.push_back(e.path().stem().string());
    // Directory order is unspecified, and the rotation needs a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

std::string AdServer::read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

http::ServerResponse AdServer::handle(const http::ServerRequest& request) {
    {
        // The lock ends with this block: the mutex is not recursive, and baseUrl(), file reads and
        // the later lock for the rotation come after it.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request.path);
        if (options_.logRequests) {
            std::printf("%s %s\n", request.method.c_str(), request.path.c_str());
            std::fflush(stdout);
        }
    }
    if (request.method != "GET") return answer(405, "GET only\n");
    const std::vector<std::string> parts = split(request.path);
    const std::string base = baseUrl();

    if (parts.size() == 2 && parts[0] == "addecision" && digits(parts[1])) {
        std::string word = options_.decision;
        if (word.empty()) {
            // The file's first word is taken without surrounding whitespace; a missing or blank
            // file leaves word empty and leads to the 404.
            std::istringstream in(read(options_.dir / "decision"));
            in >> word;
        }
        if (word.empty()) return answer(404, "no decision\n");
        return answer(200, word);
    }
    if (parts.size() == 2 && parts[0] == "adcountrynetwork" && digits(parts[1])) {
        const std::vector<std::string> names = descriptions();
        if (names.empty() || !plainName(names.front())) return answer(404, "no house ads\n");
        std::string name;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // With three names and next_ at 4, 4 % 3 picks the second and next_ becomes 5. The
            // list was found non-empty above, so the modulus is not zero.
            name = names[next_++ % names.size()];
        }
        const fs::path file = options_.dir / "descriptions" / (name + ".html");
        if (!plainName(name) || !fs::is_regular_file(file)) return answer(404, "no such house ad\n");
        return answer(200, replaceAll(read(file), "{{base}}", base), typeOf(file));
    }
    if ((parts.size() == 2 || parts.size() == 3) && parts[0] == "ads" && plainName(parts[1])) {
        const std::string fileName = parts.size() == 3 ? parts[2] : "index.html";
        if (!plainName(fileName)) return answer(404, "not found\n");
        const fs::path file = options_.dir / "pages" / parts[1] / fileName;
        if (!fs::is_regular_file(file)) return answer(404, "not found\n");
        std::string body = read(file);
        // Only HTML has its placeholder filled in; images, styles and scripts go out byte for
        // byte.
        if (file.extension() == ".html") body = replaceAll(std::move(body), "{{base}}", base);
        return answer(200, std::move(body), typeOf(file));
    }
    return answer(404, "not found\n");
}

}  // namespace qh::adserver
