#pragma once
// A private CUPS server for one test: its own cupsd, listening only on a
// socket in a private folder, with PDF printers (the cups-pdf driver) whose
// PDFs land in that folder. While the object lives, the program's printing
// talks to this server alone (CUPS_SERVER names its socket). Everything stops
// and goes away with the object, and cupsd ends with the test process
// whatever way that ends, so nothing is left running.
//
// Starting fails with std::runtime_error and the reason (tests then fail,
// they are not skipped): cups-pdf prints only for root, so the tests run as
// root, as CI does.

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

class CupsServer {
 public:
  CupsServer();
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // Adds a PDF printer with this paper ("A4", "Letter"), by default the
  // server's default printer.
  void addPdfPrinter(const std::string& name = "TensiwinPDF", const std::string& paper = "A4",
                     bool makeDefault = true);
  // The printer takes no more jobs (the system refuses them); a reason,
  // when given, is the one the queue then gives for its state.
  void rejectJobs(const std::string& name = "TensiwinPDF", const std::string& reason = "");

  const std::string& socket() const { return socket_; }

  // Waits, at most timeout, until no job is left and count PDFs are there;
  // their paths in the order they were written. Throws with the server's log
  // when they do not come.
  std::vector<std::string> waitForPdfs(size_t count, std::chrono::seconds timeout = std::chrono::seconds(120));
  // Jobs the server was given so far (finished or not).
  int jobsReceived() const;
  // The attributes of the last job the server was given, each as the text
  // CUPS shows for it ("copies" gives "2", "sides" "two-sided-long-edge");
  // empty when it was given none.
  std::map<std::string, std::string> lastJobAttributes() const;
  // The PDFs written so far.
  std::vector<std::string> pdfs() const;

 private:
  void stop();
  std::string command(const std::vector<std::string>& args) const;
  std::string logTail() const;

  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
  std::vector<std::string> driverConfigs_;
  std::string previousServer_;
  bool hadServer_ = false;
  bool environmentSet_ = false;
};

// ---- Reading PDFs back -------------------------------------------------------

// The text of a PDF in its layout; pages are separated by form feeds.
std::string pdfText(const std::string& pdf);
// Page count of a PDF.
int pdfPageCount(const std::string& pdf);
// Renders one page (1-based) to a PNG at dpi; returns the PNG's path.
std::string pdfPagePng(const std::string& pdf, int page, int dpi, const std::string& pngBase);

}  // namespace support
