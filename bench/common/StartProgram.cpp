#include "bench/StartProgram.h"

#include <cstdlib>

#include "forms/Forms.h"

namespace bench {

Form1& startProgram() {
  forms::guarded([] { Form1::instance().Show(); });
  if (forms::ending()) std::abort();
  return Form1::instance();
}

}  // namespace bench
