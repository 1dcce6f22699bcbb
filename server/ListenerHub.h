#pragma once

#include "backend/contract/Database.h"
#include "server/HttpServer.h"
#include "server/Tokens.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorb::server {

// The open listener streams of one server. One thread, with one connection to the primary that
// LISTENs, keeps the value of each watched query (per reader) in memory, tells each new stream
// its current value, then every change to all the streams watching it: of writes made through
// this server (told by `changed`) and of the catalogue's nodes written through any server (told
// by PostgreSQL's NOTIFY). A value equal to the last one sent is not sent again; changes that
// come close together may be told as one, the latest value. When the connection breaks the
// streams stay open; once it is made again every watched value is read again. Idle streams get
// a keep-alive comment now and then, which is also how a client that went away is found.
class ListenerHub {
public:
    // `watchesPerCaller`: the distinct queries one caller (`owner` of add) may watch at once
    // (0: no limit).
    ListenerHub(std::string conninfo, std::chrono::milliseconds keepAlive,
                size_t watchesPerCaller = 64);
    ~ListenerHub();

    // Closes every stream and waits (a little) for their connections to end, so that the HTTP
    // server may stop: it must not stop while a stream's connection is parked. Streams added
    // after this are closed at once.
    void stop();

    // False when `owner` (a person, or an address for the signed out) watches as many
    // distinct queries as it may and this is another one; the stream is then not kept.
    bool add(std::shared_ptr<EventStream> stream, Caller caller, backend::QuerySpec query,
             const std::string& owner);
    void changed(const std::vector<std::string>& paths);
    size_t size();
    // How many distinct queries are watched (each read once per change, for all its streams).
    size_t watched();
    // How many times the connection to the primary was made again after it broke.
    size_t reconnections();

    struct Listener;

private:
    void loop();
    void wake();

    std::string conninfo_;
    std::chrono::milliseconds keepAlive_;
    int wakeFd_ = -1;

    std::mutex mutex_;
    std::vector<std::shared_ptr<Listener>> added_;
    std::vector<std::string> changed_;
    bool stopping_ = false;
    size_t count_ = 0;
    size_t _watched = 0;
    size_t _watchesPerCaller;
    // Per owner, its watched queries and the streams on each.
    std::map<std::string, std::map<std::string, size_t>> _watchesByOwner;
    // The paths of the queries of every stream added and not yet gone, with their streams.
    std::map<std::string, size_t> _paths;
    void forget(const Listener& listener);
    // Whether a stream's query overlaps `path` (under mutex_).
    bool isWatched(const std::string& path) const;
    size_t reconnections_ = 0;

    std::thread thread_;
};

std::string sseEvent(const std::string& event, const std::string& data);

}  // namespace quorb::server
