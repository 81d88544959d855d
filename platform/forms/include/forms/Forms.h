#pragma once
// Everything a window class uses of the platform.
#include "forms/ComboBox.h"
#include "forms/ControlArray.h"
#include "forms/Controls.h"
#include "forms/FlatScrollBar.h"
#include "forms/Form.h"
#include "forms/Runtime.h"
#include "forms/Strip.h"
