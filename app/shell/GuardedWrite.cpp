/*
 * Wraps a window's write in one transaction that is begun only after the shown record sets are
 * checked unchanged. Any failure rolls the transaction back, requeries the main window's two lists
 * and rethrows to the caller.
 */
#include "shell/GuardedWrite.h"

#include "com/Err.h"
#include "forms/Runtime.h"
#include "shell/Form1.h"

namespace shell {

void guardedWrite(ado::Adodc& through, std::initializer_list<const ado::Recordset*> shown,
                  const std::function<void()>& write) {
  Form1& main = Form1::instance();
  main.Adodc1.Recordset().Close();
  main.Adodc3.Recordset().Close();
  // The rollback runs only if BeginTrans itself succeeded.
  bool begun = false;
  try {
    through.BeginTrans();
    begun = true;
    // From here no other program writes until the transaction ends.
    for (const ado::Recordset* rows : shown) rows->CheckUnchanged();
    write();
    through.CommitTrans();
  } catch (const forms::ProgramEnd&) {
    throw;
  } catch (...) {
    if (begun) forms::resumeNext([&] { through.RollbackTrans(); });
    forms::resumeNext([&] { main.Adodc1.Refresh(); });
    forms::resumeNext([&] { main.Adodc3.Refresh(); });
    throw;
  }
}

// Rethrows the failure only to read its type. A null pointer or any other kind of exception gives
// false.
bool changedByAnotherProgram(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const com::RuntimeError& e) {
    return e.number() == ado::adErrRowsChanged;
  } catch (...) {
  }
  return false;
}

}  // namespace shell
