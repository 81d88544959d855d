/*
 * Holds the shared body of the four extreme-value list windows. Each subclass passes only its
 * layout resource and its Exit caption id. Loading the window captions Exit, and Exit unloads it.
 */
#include "statistics/ExtremeListWindow.h"

#include "i18n/WModule.h"
#include "strings/TextIds.h"

ExtremeListWindow::ExtremeListWindow(std::string uiResource, std::int32_t exitCaptionId)
    : Form(std::move(uiResource)), exitCaptionId_(exitCaptionId) {
  // The grid's data source is part of the window's design: it takes it
  // when the window loads.
  DataGrid1.bind(Adodc1);
  // Without this hook the Exit button would never close the window.
  EXIT1.onClick([this] { EXIT1_Click(); });
}

void ExtremeListWindow::resetText() { EXIT1.setCaption(WModule::LoadWResString(exitCaptionId_)); }

void ExtremeListWindow::Form_Load() { resetText(); }

void ExtremeListWindow::EXIT1_Click() { Unload(); }

// The four windows differ only in their layout and in the string table entry of their Exit
// caption.
Form4::Form4() : ExtremeListWindow(":/ui/Form4.ui", strings::textIds.maximumSystolicList.exit) {}
Form6::Form6() : ExtremeListWindow(":/ui/Form6.ui", strings::textIds.minimumSystolicList.exit) {}
Form7::Form7() : ExtremeListWindow(":/ui/Form7.ui", strings::textIds.maximumDiastolicList.exit) {}
Form8::Form8() : ExtremeListWindow(":/ui/Form8.ui", strings::textIds.minimumDiastolicList.exit) {}
