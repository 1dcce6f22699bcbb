#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {

class HttpClient;
class HttpResponse;

// One HTTP request: method, address, header lines, body, a tag for the caller's own use, limits,
// and the handler that gets the response on the main thread. Hand it to HttpClient::send, which
// keeps it until the handler has run. A handler may be bound to an owner (the node that asked):
// a response that arrives once the owner is gone is dropped, and a live owner is kept alive while
// its handler runs.
class HttpRequest : public Ref {
public:
    enum class Type { Get, Post, Put, Delete };
    using ResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

    static HttpRequest* create();

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    // Whole header lines, "Name: value". A line holding CR, LF or NUL would end early and start
    // another header: HttpClient fails such a request without sending it (see headerError).
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    // Empty when every header line can be sent as it stands, else why not.
    std::string headerError() const;
    void setRequestData(const char* data, std::size_t size) { body_.assign(data, data + size); }
    const std::vector<char>& getRequestData() const { return body_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    void setResponseCallback(ResponseCallback callback) {
        callback_ = std::move(callback);
        owned_ = false;
        owner_.reset();
    }
    // Main thread. A null owner means none.
    void setResponseCallback(Ref* owner, ResponseCallback callback) {
        callback_ = std::move(callback);
        owned_ = owner != nullptr;
        owner_ = WeakRef<Ref>(owner);
    }
    const ResponseCallback& getResponseCallback() const { return callback_; }
    // The owner the handler is bound to, while it lives; null when it is gone or there is none.
    Ref* getResponseOwner() const { return owner_.get(); }
    // True when the handler was bound to an owner that is gone: its response goes nowhere.
    bool isResponseOwnerGone() const { return owned_ && !owner_.get(); }

    // Limits of this request; 0 takes the client's.
    void setConnectTimeout(double seconds) { connectTimeout_ = seconds; }
    double getConnectTimeout() const { return connectTimeout_; }
    void setTimeout(double seconds) { timeout_ = seconds; }
    double getTimeout() const { return timeout_; }
    void setMaxResponseBytes(std::size_t bytes) { maxResponseBytes_ = bytes; }
    std::size_t getMaxResponseBytes() const { return maxResponseBytes_; }

private:
    HttpRequest() = default;

    Type type_ = Type::Get;
    std::string url_;
    std::vector<std::string> headers_;
    std::vector<char> body_;
    std::string tag_;
    ResponseCallback callback_;
    bool owned_ = false;
    WeakRef<Ref> owner_;
    double connectTimeout_ = 0;
    double timeout_ = 0;
    std::size_t maxResponseBytes_ = 0;
};

// What came back for a request. Succeeded means the exchange completed with a 2xx status;
// otherwise the error text says what happened (a time-out, a refused connection, a body over the
// limit, or the HTTP status).
class HttpResponse : public Ref {
public:
    HttpRequest* getHttpRequest() const { return request_; }
    bool isSucceed() const { return succeeded_; }
    long getResponseCode() const { return code_; }
    const std::vector<char>& getResponseData() const { return body_; }
    std::string getResponseDataString() const { return std::string(body_.begin(), body_.end()); }
    // The raw header block of the (last) response.
    const std::string& getResponseHeaders() const { return headers_; }
    const std::string& getErrorBuffer() const { return error_; }

private:
    friend class HttpClient;
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* request_;
    bool succeeded_ = false;
    long code_ = 0;
    std::vector<char> body_;
    std::string headers_;
    std::string error_;
};

}  // namespace engine
