/*
 * Runs a private PostgreSQL server through its own command-line tools, judging them by exit status
 * alone. The constructor finds the tools, makes the cluster and starts it; a step that fails
 * leaves a text in problem() and running() false instead of throwing, so a test checks running()
 * before it asks for a database. The destructor's body stops the server before the members go, and
 * with them the folder it works in.
 */
#include "PostgresServer.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "QuietCommand.h"

namespace quillon::test {

namespace fs = std::filesystem;

namespace {

fs::path postgresBin() {
    std::error_code error;
    // With the error code, a missing folder gives an empty loop and so an empty path, not an
    // exception. Directory order is unspecified, so among several installed versions the first one
    // met that has initdb is taken.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error))
        if (fs::exists(entry.path() / "bin" / "initdb")) return entry.path() / "bin";
    return {};
}

// A path as the shell takes it whole. Appended piece by piece: GCC 12 warns falsely (-Wrestrict)
// about "'" + a string.
std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += "'";
    return text;
}

}  // namespace

// pg_ctl refuses to run as root just as initdb does, so both go through here; dropdb and createdb
// are plain clients and do not.
std::string PostgresServer::asServer(const std::string& command) const {
    return ::geteuid() == 0 ? "runuser -u postgres -- " + command : command;
}

PostgresServer::PostgresServer() {
    bin_ = postgresBin();
    if (bin_.empty()) {
        problem_ = "no PostgreSQL server is installed (scripts/setup.sh test installs postgresql)";
        return;
    }
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        // The server's user must be able to create the cluster, the log and the socket in this
        // folder.
        if (!postgres || ::chown(dir_.path().c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            problem_ = "the postgres user cannot own the server's folder";
            return;
        }
    }
    if (runQuietly(asServer(quoted(bin_ / "initdb") + " -D '" + (dir_.path() / "cluster").string() + "' -A trust -U postgres")) != 0) {
        problem_ = "initdb failed";
        return;
    }
    start();
}

bool PostgresServer::start() {
    if (running_ || bin_.empty()) return running_;
    const fs::path data = dir_.path() / "cluster";
    const auto startOn = [&](int port) {
        // With -w, pg_ctl waits up to 30 seconds for the server to be ready, so status 0 means
        // that clients can connect. -k puts the socket in the scratch folder, the host that
        // freshDatabase names.
        return runQuietly(asServer(quoted(bin_ / "pg_ctl") + " -D '" + data.string() + "' -w -t 30 -l '" +
                                   (dir_.path() / "server.log").string() + "' -o \"-p " + std::to_string(port) + " -k '" +
                                   dir_.path().string() + "' -c listen_addresses=''\" start")) == 0;
    };
    if (port_ != 0) {  // again, where its clients look for it
        running_ = startOn(port_);
    } else {
        // A port no other server of this machine is likely to hold, tried until one starts.
        for (int attempt = 0; attempt < 20 && !running_; ++attempt) {
            // Ports stay within 20000 to 39999: process 1000 tries 27000, then 27131, then 27262.
            // port_ keeps the one that worked for freshDatabase and later restarts.
            port_ = 20000 + (::getpid() * 7 + attempt * 131) % 20000;
            running_ = startOn(port_);
        }
    }
    if (!running_) problem_ = "the server did not start (see " + (dir_.path() / "server.log").string() + ")";
    return running_;
}

PostgresServer::~PostgresServer() { stop(); }

void PostgresServer::stop() {
    // Immediate mode skips the shutdown checkpoint, so the next start recovers from the
    // write-ahead log.
    if (running_) runQuietly(asServer(quoted(bin_ / "pg_ctl") + " -D '" + (dir_.path() / "cluster").string() + "' -m immediate stop"));
    running_ = false;
}

std::string PostgresServer::freshDatabase(const std::string& name) {
    // libpq takes a host that begins with a slash as a socket's folder; the port then picks the
    // socket file in it.
    const std::string connect = " -h '" + dir_.path().string() + "' -p " + std::to_string(port_) + " -U postgres ";
    runQuietly(quoted(bin_ / "dropdb") + connect + "--if-exists " + name);
    runQuietly(quoted(bin_ / "createdb") + connect + name);
    return "postgresql:///" + name + "?host=" + dir_.path().string() + "&port=" + std::to_string(port_) + "&user=postgres";
}

}  // namespace quillon::test
