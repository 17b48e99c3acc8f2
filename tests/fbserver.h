#pragma once
// A Firebird server of the test's own: its root folder, configuration, security database
// and lock folder under the test's scratch folder, listening on a free loopback port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

class TFbServer {
 public:
  static constexpr const char* kServer = "/usr/sbin/firebird";
  static constexpr const char* kMessages = "/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg";

  // Writes the root folder and a security database holding the user with the password.
  TFbServer(const std::filesystem::path& root, const std::string& user, const std::string& password)
      : root_(root), port_(FreePort()) {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / "lock");
    fs::copy_file(kMessages, root_ / "firebird.msg");
    std::ofstream(root_ / "databases.conf").flush();
    std::ofstream(root_ / "plugins.conf").flush();
    std::ofstream(root_ / "firebird.conf")
        << "RemoteServicePort = " << port_ << "\n"
        << "RemoteBindAddress = 127.0.0.1\n"
        << "SecurityDatabase = " << (root_ / "security.fdb").string() << "\n";
    // isql-fb run with this root makes the file its own security database.
    const std::string script = (root_ / "security.sql").string();
    std::ofstream(script) << "create database '" << (root_ / "security.fdb").string()
                          << "' user 'SYSDBA';\ncreate user " << user << " password '" << password
                          << "';\ncommit;\n";
    const std::string cmd = "FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" +
                            (root_ / "lock").string() + "' isql-fb -q -b -i '" + script +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("security database not created");
  }
  ~TFbServer() { Kill(); }

  static bool Available() { return access(kServer, X_OK) == 0 && access(kMessages, R_OK) == 0; }

  // Starts the server and waits until it takes connections.
  void Start() {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setenv("FIREBIRD", root_.c_str(), 1);
      setenv("FIREBIRD_LOCK", (root_ / "lock").c_str(), 1);
      std::freopen("/dev/null", "w", stdout);
      std::freopen((root_ / "server.log").c_str(), "w", stderr);
      execl(kServer, kServer, static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Listening()) {
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("server ended at start");
      }
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("server not up");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Stops it at once, as a crash would.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
    pid_ = -1;
  }
  // The name a client attaches with to a file the server opens.
  std::string Name(const std::string& file) const {
    return "127.0.0.1/" + std::to_string(port_) + ":" + file;
  }

 private:
  static int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }
  bool Listening() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  std::filesystem::path root_;
  int port_;
  pid_t pid_ = -1;
};
