#include "services/remote/Http.h"

#include "base/HttpTransfer.h"
#include "base/Percent.h"

#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>

namespace quorb::services::remote {

HttpResponse perform(const HttpRequest& request) {
    base::HttpExchange exchange;
    exchange.method = request.method;
    exchange.url = request.url;
    exchange.headers = request.headers;
    // An empty Expect keeps libcurl from waiting for "100 Continue" before a body.
    exchange.headers.push_back("Expect:");
    exchange.body = request.body;
    exchange.timeoutMs = request.timeoutMs;
    exchange.maxBodyBytes = request.maxBodyBytes;
    exchange.maxHeaderBytes = HttpRequest::kMaxHeaderBytes;
    // A server whose certificate comes from a private authority: QUORB_CA_FILE names its
    // certificate (PEM), trusted instead of the system's authorities.
    if (const char* caFile = std::getenv("QUORB_CA_FILE"); caFile && *caFile)
        exchange.caFile = caFile;
    base::HttpAnswer answer = base::performHttp(exchange);
    HttpResponse response;
    if (answer.transferred) {
        response.status = answer.status;
        response.body = std::move(answer.body);
        response.headers = std::move(answer.headers);
    } else {
        response.error = std::move(answer.error);
        response.notSent = answer.notSent;
    }
    return response;
}

std::string encodePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) out += "/" + base::percentEncode(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out.empty() ? "/" : out;
}

}  // namespace quorb::services::remote
