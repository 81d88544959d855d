/*
 * Starts a private cupsd for the test process inside a temporary folder holding its own config,
 * spool, cache, log and PDF output, listening only on a Unix socket. It then points this process's
 * CUPS clients at that socket through CUPS_SERVER and cupsSetServer. Printers are cups-pdf queues
 * whose settings must sit in a fixed system folder, so each gets a config file named with the
 * process id and a counter. stop() removes those files and the folder and restores the
 * environment. Tests inspect jobs through libcups and printed PDFs through run() with the
 * pdftotext, pdfinfo and pdftoppm tools.
 */
#include "support/CupsServer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/EndProcess.h"

namespace fs = std::filesystem;

namespace support {

namespace {

constexpr const char* CupsPdfConfigFolder = "/etc/cups";  // where cups-pdf reads its settings, fixed
// addPdfPrinter strips the leading "cups-pdf-" from names built on this prefix to form the printer
// URI, so the two must stay in step.
constexpr const char* ConfigPrefix = "cups-pdf-tensiwin-";
// The process id follows this prefix in each server folder's name, which is what removeLeftovers
// parses.
const std::string ServerFolderPrefix = "tensiwin-cups-";
constexpr const char* PdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// Runs a program; its exit status (-1 when it cannot start) and, when asked,
// what it wrote to standard output.
int run(const std::vector<std::string>& args, std::string* output = nullptr) {
  // A pipe is made only when output is wanted. O_CLOEXEC keeps both ends out of the executed
  // program; dup2's copy on stdout does not inherit the flag.
  int pipeFds[2] = {-1, -1};
  if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(output ? pipeFds[1] : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit rather than exit, so the forked copy runs none of the parent's atexit handlers or
    // stream flushes.
    _exit(127);
  }
  if (output) {
    // The parent closes its write end so read sees end of file once the child exits; otherwise the
    // loop would block forever.
    close(pipeFds[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) output->append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
  }
  int status = 0;
  // waitpid is retried after a signal interruption. A child ended by a signal reports -1, like a
  // failed fork.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// chmod after creation sets the exact mode regardless of the umask, including the sticky bit in
// 01770. Ownership moves to group lp only when that group exists.
void makeFolder(const fs::path& folder, mode_t mode, bool groupLp = false) {
  fs::create_directories(folder);
  chmod(folder.c_str(), mode);
  if (groupLp)
    if (const group* lp = getgrnam("lp")) {
      if (chown(folder.c_str(), 0, lp->gr_gid) != 0) throw std::runtime_error("cannot give " + folder.string() + " to lp");
    }
}

// Driver settings and server folders left behind by test processes that
// were killed: their names carry the process id.
void removeLeftovers(const fs::path& folder, const std::string& prefix) {
  // For example, "tensiwin-cups-4242-ab12cd" yields pid 4242, since strtol stops at the "-". The
  // entry is removed only when kill(pid, 0) fails with ESRCH, meaning no such process. A live
  // process, even one answering EPERM, keeps its folder.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

// connect succeeds only once cupsd listens on the path. The zeroed address keeps sun_path
// terminated, because strncpy copies at most one byte less than its size.
bool socketAnswers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Counts printers across every CupsServer in the process, so config and URI names stay unique even
// when servers come and go.
std::atomic<int> g_printers{0};

}  // namespace

CupsServer::CupsServer() {
  if (geteuid() != 0)
    throw std::runtime_error(
        "the printing tests start their own CUPS server with a cups-pdf printer, which prints only for root: run the "
        "tests as root");
  // Every required tool is checked before anything is created, so a missing package leaves nothing
  // behind.
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf", PdfPpd})
    if (!fs::exists(tool)) throw std::runtime_error(std::string(tool) + " is missing: run scripts/install-deps");
  removeLeftovers(CupsPdfConfigFolder, ConfigPrefix);
  removeLeftovers(fs::temp_directory_path(), ServerFolderPrefix);

  // The pid in the folder name lets a later run's removeLeftovers tell whether this folder's owner
  // still lives.
  std::string pattern =
      (fs::temp_directory_path() / (ServerFolderPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the CUPS server");
  folder_ = pattern;
  const fs::path root(folder_);
  // Widened from mkdtemp's 0700 so users other than root can traverse it.
  chmod(folder_.c_str(), 0755);
  makeFolder(root / "etc", 0755);
  makeFolder(root / "spool", 0710, true);
  makeFolder(root / "spool/tmp", 01770, true);
  makeFolder(root / "cache", 0770, true);
  makeFolder(root / "state", 0755);
  makeFolder(root / "log", 0755);
  makeFolder(root / "pdf", 0755);
  makeFolder(root / "pdf-spool", 0755);
  socket_ = (root / "cups.sock").string();

  writeText(root / "etc/cupsd.conf",
            "Listen " + socket_ +
                "\nLogLevel warn\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n");
  writeText(root / "etc/cups-files.conf",
            "ServerRoot " + (root / "etc").string() + "\nRequestRoot " + (root / "spool").string() + "\nTempDir " +
                (root / "spool/tmp").string() + "\nCacheDir " + (root / "cache").string() + "\nStateDir " +
                (root / "state").string() + "\nAccessLog " + (root / "log/access_log").string() + "\nErrorLog " +
                (root / "log/error_log").string() + "\nPageLog " + (root / "log/page_log").string() +
                "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice No\nSandboxing Relaxed\n");

  const std::string conf = (root / "etc/cupsd.conf").string();
  const std::string files = (root / "etc/cups-files.conf").string();
  const std::string out = (root / "log/cupsd.out").string();
  // Taken before fork so the child can compare it with getppid after prctl.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start cupsd: fork failed");
  if (pid_ == 0) {
    // cupsd ends with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, the death signal would never come, so the child
    // gives up at once.
    if (getppid() != parent) _exit(1);
    const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    // -f keeps cupsd in the foreground, so pid_ stays cupsd's own pid, which waitpid and
    // endProcess act on.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // Polls every 20 ms for up to 20 s. An early exit is caught by the WNOHANG check, and a hang by
  // the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!socketAnswers(socket_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // This waitpid already reaped the child, so there is nothing left to end.
      pid_ = -1;
      // The reason is built before remove_all, which deletes the logs that logTail reads; the same
      // holds for stop() below.
      const std::string reason = "cupsd could not start (exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): " + logTail();
      fs::remove_all(folder_);
      throw std::runtime_error(reason);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      const std::string reason = "cupsd did not answer on " + socket_ + " within 20 s: " + logTail();
      stop();
      throw std::runtime_error(reason);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Every CUPS client of this process talks to this server only.
  if (const char* previous = std::getenv("CUPS_SERVER")) {
    hadServer_ = true;
    previousServer_ = previous;
  }
  setenv("CUPS_SERVER", socket_.c_str(), 1);
  environmentSet_ = true;
  // Without PRINTER and LPDEST, the default destination comes only from this server.
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  cupsSetServer(socket_.c_str());  // libcups keeps the server it found first
}

CupsServer::~CupsServer() { stop(); }

// Each step clears what it acted on (pid_, driverConfigs_, folder_, environmentSet_), so a second
// call does nothing.
void CupsServer::stop() {
  if (pid_ > 0) {
    // endProcess sends SIGTERM first and SIGKILL only after its grace period.
    support::endProcess(pid_);
    pid_ = -1;
  }
  std::error_code ec;
  for (const std::string& config : driverConfigs_) fs::remove(config, ec);
  driverConfigs_.clear();
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  folder_.clear();
  if (!environmentSet_) return;
  environmentSet_ = false;
  if (hadServer_)
    setenv("CUPS_SERVER", previousServer_.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  // A null server makes libcups fall back to its usual lookup, which now sees the restored
  // environment.
  cupsSetServer(nullptr);
}

// Returns the program's standard output. Any nonzero status, including -1 or 127 when it could not
// run, throws with the command line and the server log.
std::string CupsServer::command(const std::vector<std::string>& args) const {
  std::string output;
  const int status = run(args, &output);
  if (status != 0) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    throw std::runtime_error(line + "failed with status " + std::to_string(status) + ": " + logTail());
  }
  return output;
}

// For example, in process 4242 the second printer gets instance "cups-pdf-tensiwin-4242-2", the
// config file /etc/cups/cups-pdf-tensiwin-4242-2.conf, and the URI "cups-pdf:/tensiwin-4242-2".
void CupsServer::addPdfPrinter(const std::string& name, const std::string& paper, bool makeDefault) {
  // cups-pdf reads its settings from a fixed folder, by the name in the
  // printer's address; the PDFs and its spool stay in this server's folder.
  const std::string instance = ConfigPrefix + std::to_string(getpid()) + "-" + std::to_string(++g_printers);
  const std::string config = std::string(CupsPdfConfigFolder) + "/" + instance + ".conf";
  writeText(config, "Out " + folder_ + "/pdf\nAnonDirName " + folder_ + "/pdf\nSpool " + folder_ +
                        "/pdf-spool\nLog " + folder_ + "/log\nLabel 1\n");
  // Recorded before lpadmin runs, so stop() removes the file even if lpadmin throws.
  driverConfigs_.push_back(config);
  const std::string uri = "cups-pdf:/" + instance.substr(std::strlen("cups-pdf-"));
  // cups-pdf takes PostScript; pdftocairo makes it from the program's PDF
  // with the fonts' text intact, so the PDFs read back as text.
  command({"/usr/sbin/lpadmin", "-h", socket_, "-p", name, "-E", "-v", uri, "-P", PdfPpd, "-o", "PageSize=" + paper,
           "-o", "pdftops-renderer-default=pdftocairo"});
  if (makeDefault) command({"/usr/sbin/lpadmin", "-h", socket_, "-d", name});
}

void CupsServer::rejectJobs(const std::string& name, const std::string& reason) {
  // An empty reason leaves out -r, so the server uses its own message.
  if (reason.empty())
    command({"/usr/sbin/cupsreject", "-h", socket_, name});
  else
    command({"/usr/sbin/cupsreject", "-h", socket_, "-r", reason, name});
}

// Counts jobs in every state, completed ones too. A negative count from a failed query comes back
// as 0.
int CupsServer::jobsReceived() const {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(count, jobs);
  return std::max(count, 0);
}

// The largest job id is taken as the newest job. Its attributes are then fetched with one
// Get-Job-Attributes request, each named value stored as text cut to at most 2047 characters.
std::map<std::string, std::string> CupsServer::lastJobAttributes() const {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int last = 0;
  for (int i = 0; i < count; ++i) last = std::max(last, jobs[i].id);
  cupsFreeJobs(count, jobs);
  std::map<std::string, std::string> attributes;
  if (last <= 0) return attributes;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(last);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (!ippGetName(a)) continue;
    char text[2048];
    ippAttributeString(a, text, sizeof text);
    attributes[ippGetName(a)] = text;
  }
  ippDelete(response);
  return attributes;
}

// Sorted by modification time, oldest first, with the path breaking ties through the pair
// ordering.
std::vector<std::string> CupsServer::pdfs() const {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(folder_) / "pdf", ec))
    if (entry.path().extension() == ".pdf") found.emplace_back(entry.last_write_time(ec), entry.path().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(f.second);
  return paths;
}

// Ready only when no job is active and at least count PDFs exist, so a file a running job is still
// writing is not returned early. It polls every 100 ms until the timeout.
std::vector<std::string> CupsServer::waitForPdfs(size_t count, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    const std::vector<std::string> found = pdfs();
    if (active == 0 && found.size() >= count) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("expected " + std::to_string(count) + " PDF(s), found " + std::to_string(pdfs().size()) +
                           " after " + std::to_string(timeout.count()) + " s: " + logTail());
}

// Keeps the last 2000 characters of each log, marked with "..." when cut. A placeholder is
// returned when both logs are empty or missing.
std::string CupsServer::logTail() const {
  std::string text;
  for (const char* name : {"log/cupsd.out", "log/error_log"}) {
    std::ifstream in(fs::path(folder_) / name);
    std::stringstream all;
    all << in.rdbuf();
    std::string s = all.str();
    if (s.size() > 2000) s = "..." + s.substr(s.size() - 2000);
    if (!s.empty()) text += std::string("[") + name + "] " + s;
  }
  return text.empty() ? "(the server wrote no log)" : text;
}

std::string pdfText(const std::string& pdf) {
  std::string text;
  // "-" makes pdftotext write to standard output, which run captures.
  if (run({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}, &text) != 0)
    throw std::runtime_error("pdftotext cannot read " + pdf);
  return text;
}

int pdfPageCount(const std::string& pdf) {
  std::string info;
  if (run({"pdfinfo", pdf}, &info) != 0) throw std::runtime_error("pdfinfo cannot read " + pdf);
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  throw std::runtime_error("pdfinfo gives no page count for " + pdf);
}

std::string pdfPagePng(const std::string& pdf, int page, int dpi, const std::string& pngBase) {
  // -singlefile makes pdftoppm write pngBase.png without a page suffix, which is why the returned
  // path is known in advance.
  if (run({"pdftoppm", "-png", "-singlefile", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
           std::to_string(page), pdf, pngBase}) != 0)
    throw std::runtime_error("pdftoppm cannot render " + pdf);
  return pngBase + ".png";
}

}  // namespace support
