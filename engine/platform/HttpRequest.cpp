/*
 * Creates autoreleased requests, checks their header lines before sending, and ties a request's
 * lifetime to its response.
 */
#include "engine/platform/HttpRequest.h"

namespace engine {

HttpRequest* HttpRequest::create() {
    auto* request = new HttpRequest();
    request->autorelease();
    return request;
}

std::string HttpRequest::headerError() const {
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        // The length 3 is needed: without it the string would end before the NUL, which would go
        // unchecked.
        if (headers_[i].find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            return "header line " + std::to_string(i + 1) +
                   " holds a line break or NUL: the request was not sent";
        }
    }
    return {};
}

HttpResponse::HttpResponse(HttpRequest* request) : request_(request) {
    if (request_) request_->retain();
}

HttpResponse::~HttpResponse() {
    if (request_) request_->release();
}

}  // namespace engine
