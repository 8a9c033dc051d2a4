/*
 * Runs a built tool as a child process and collects its exit status and output. RunTool uses
 * QProcess with pipes on all three streams, the test's environment plus the caller's entries, and
 * an optional file-size limit set in the child before it starts. RunToolOnTerminal forks and runs
 * execv itself, putting standard error on a pseudo terminal and standard output on a pipe, and
 * drains both with poll. Both set LC_ALL to "C", and status stays -1 unless the tool exited
 * normally.
 */
#include "tests/support/qt/ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace orolith::test {

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env, const ToolLimits& limits) {
  QProcess process;
  // The modifier runs in the child after fork and before exec, so only the tool gets the limit,
  // never the test process.
  if (limits.fileSize) {
    const rlim_t size = static_cast<rlim_t>(*limits.fileSize);
    process.setChildProcessModifier([size] {
      // As a user's shell leaves it (ulimit -f): the signal that comes with
      // a write past the limit ends the process unless the tool says
      // otherwise, whatever this process does with it.
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{size, size};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // LC_ALL goes in before the caller's entries, so an env entry such as {"LC_ALL", "de_DE.UTF-8"}
  // replaces the "C".
  environment.insert("LC_ALL", "C");
  for (const auto& [name, value] : env) environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  process.setProcessEnvironment(environment);
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  process.start(QString::fromStdString(program), arguments);
  // Closing the write channel gives the tool end of file on standard input at once, so a tool that
  // reads it does not wait.
  process.closeWriteChannel();
  ToolRun run;
  // After sixty seconds the tool is killed and reaped; the result then has status -1 and empty out
  // and err.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  // A tool ended by a signal, such as SIGXFSZ past fileSize, leaves status at -1.
  if (process.exitStatus() == QProcess::NormalExit) run.status = process.exitCode();
  return run;
}

ToolRun RunToolOnTerminal(const std::string& program, const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  int outPipe[2];
  if (::pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // In the child, standard input comes from /dev/null, standard output goes to the pipe and
  // standard error to the terminal; 127 means execv failed.
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(slave, 2);
    ::setenv("LC_ALL", "C", 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(outPipe[1]);
  ToolRun run;
  // Both are read as the tool writes, so that neither fills up and stalls it.
  pollfd fds[2] = {{master, POLLIN, 0}, {outPipe[0], POLLIN, 0}};
  bool open[2] = {true, true};
  while (open[0] || open[1]) {
    // An error or sixty seconds without output stops the reading.
    if (::poll(fds, 2, 60000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.err : run.out).append(buffer, static_cast<std::size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        open[i] = false;
        fds[i].fd = -1;
      }
    }
  }
  ::close(master);
  ::close(outPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace orolith::test
