// Stand-in for the platform's exception classes: every error the system can meet is one of these, with its exact text.
#pragma once

#include <exception>
#include <string>

// The base of the platform's errors: a text meant for the user, shown as it is by the error report.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    // The text exactly as the user is to read it (the report adds at most a full stop).
    std::string Message;
};

// A file could not be read or written; the kinds below carry the platform's texts.
class EStreamError : public Exception {
    using Exception::Exception;
};

// A file could not be opened for reading.
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& path) : EStreamError("Cannot open file " + path) {}
};

// A file could not be created or truncated for writing.
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& path) : EStreamError("Cannot create file " + path) {}
};

// Not every byte reached the disk (a full disk, an I/O error).
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};

// A file that the run must leave as it is, for a reason that is not a fault of the run: it lies on a
// read-only file system, its folder may not be written, its owner could not be kept. The message is the
// reason alone ("read-only file system"); the run reports the file with it and goes on with the next.
class ECannotChange : public Exception {
    using Exception::Exception;
};

// A file that was written, cut or replaced while the run read it, or before its new text took its name:
// what was read is no longer the file's, so nothing is written from it.
class EChangedWhileRead : public ECannotChange {
public:
    EChangedWhileRead() : ECannotChange("changed while read") {}
};

// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// A memo was asked to hold more text than its capacity allows.
class EMemoCapacity : public EInvalidOperation {
public:
    EMemoCapacity() : EInvalidOperation("Text exceeds memo capacity") {}
};

// The program does not carry a resource of this name.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const std::string& name) : Exception("Resource " + name + " not found") {}
};

// A line list was asked for an item it does not have, or for an operation its kind does not allow.
class EStringListError : public Exception {
    using Exception::Exception;
};
