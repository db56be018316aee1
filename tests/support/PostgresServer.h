#pragma once

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace quillon::test {

// A PostgreSQL server of the test's own: a cluster made with initdb in a scratch folder, listening
// only on a socket there and a free port, stopped and removed with the object. As root, the
// server runs as the postgres user, which initdb requires.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return running_; }
    const std::string& problem() const { return problem_; }
    // Stops the server at once, as a machine that goes away would; start() brings it back on the
    // same port, with what it held.
    void stop();
    bool start();
    // A database of its own on the server, made fresh; its URL for libpq.
    std::string freshDatabase(const std::string& name);

private:
    std::string asServer(const std::string& command) const;
    TempDir dir_;
    std::filesystem::path bin_;
    int port_ = 0;
    bool running_ = false;
    std::string problem_;
};

}  // namespace quillon::test
