#pragma once
// The one way a window writes what it shows (a Save of new readings, a
// rename, a deletion): all of it in one transaction, and only when no other
// program has written to the database since the window read what the user
// sees.

#include <exception>
#include <functional>
#include <initializer_list>

#include "ado/Adodc.h"

namespace shell {

// Runs write in one transaction begun through `through`, once the rows of
// every record set in shown (what the window shows and its write follows:
// positions, numbers, names) are found unchanged since they were read; a
// record set the window closed to spare the transaction reading it to the
// end counts as read when it was. The main window's lists are queried again
// afterwards whatever happens, so they are closed first.
//
// On any failure nothing of the write stays: the transaction is rolled
// back, the main window's lists are queried once more and the failure goes
// on to the caller (a change by another program as run-time error
// ado::adErrRowsChanged), which ends its own way and lets the handler's
// guard report it. On success the caller ends as after its write.
void guardedWrite(ado::Adodc& through, std::initializer_list<const ado::Recordset*> shown,
                  const std::function<void()>& write);

// Whether failure is the run-time error of a write refused because another
// program changed what the window showed.
bool changedByAnotherProgram(const std::exception_ptr& failure);

}  // namespace shell
