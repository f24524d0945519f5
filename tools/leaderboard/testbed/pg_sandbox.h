#pragma once
// A private PostgreSQL server in a temporary folder, listening only on a Unix socket there,
// for the tests and the load command. The server refuses to run as root, so a root caller
// runs it as the "postgres" user.
#include <memory>
#include <string>

namespace tzlb {

class PgSandbox {
 public:
  // The one sandbox of this process, started on first use and stopped at exit; null when
  // it cannot run here, with the reason in whyNot().
  static PgSandbox* shared();
  static const std::string& whyNot();

  // A new empty database; the libpq connection string for it.
  std::string createDatabase();
  ~PgSandbox();

 private:
  PgSandbox() = default;
  bool start(std::string& why);
  std::string run(const std::string& cmd) const;  // the command line, as the server's user
  std::string dir_, bin_;
  bool asPostgres_ = false;
  bool started_ = false;
  int next_ = 0;
};

}  // namespace tzlb
