#pragma once
// The socket data source of the dependency root. It offers nothing yet: the chat sockets are
// owned by RealChatRepoImpl.

class SocketFetcher {
public:
    virtual ~SocketFetcher() = default;
};
