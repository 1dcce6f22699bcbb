#pragma once

namespace quorb::backend {

// Error codes carried by a Future. The app only tests for "no error" (0); the other codes let the
// services' own tests and tools tell failures apart.
enum class ErrorCode : int {
    None = 0,
    Failed = 1,               // any failure without a more precise code
    InvalidPath = 2,          // a key with a refused character, an empty key, or a path too deep
    InvalidValue = 3,         // a value that cannot be stored (a key of a map is refused, ...)
    TransactionAborted = 4,   // the transaction function asked to abort; nothing was written
    TransactionConflict = 5,  // the value kept changing under the transaction; nothing was written
    NotFound = 6,             // no stored object or node at that path
    BufferTooSmall = 7,       // a download does not fit the buffer given to it
    InvalidCredential = 8,    // a sign-in token that is unknown, malformed or for another provider
    ExpiredCredential = 9,    // a sign-in token past its lifetime
    InvalidUrl = 10,          // a storage address that is not one of this bucket's
    Unavailable = 11,         // the service is shutting down or its storage cannot be reached
    Injected = 12,            // a failure made on purpose by a test (fault injection)
};

inline int toInt(ErrorCode code) { return static_cast<int>(code); }

}  // namespace quorb::backend
