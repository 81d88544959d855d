#pragma once
// Hands a finished PDF to a printer of the printing system as one job and
// learns the system's answer: a printer that refuses the job is an error
// with the system's reason, never a silent loss, and a document is only
// handed over once it is written whole.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QPrinter;

namespace print {

using JobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

// The job options a printer's settings stand for, as the print dialog left
// them: the paper, the copies and their collation, the sides, the
// orientation, and the dialog's own job options (pages per sheet, odd or
// even pages, banners and the like).
JobOptions jobOptions(const QPrinter& printer);

// Prints the PDF file on the printer (a name with an instance after "/"
// prints on the printer itself); error 482 with the system's reason when
// the printer does not take it.
void submitPdf(const QString& printer, const QString& pdf, const QString& title, const JobOptions& options);

}  // namespace print
