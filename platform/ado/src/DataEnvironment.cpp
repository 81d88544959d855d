/*
 * Connections build a connection text from a provider and ordered properties. Each record set
 * drives its own Adodc with that text. open_ records whether the last Open or Requery succeeded.
 */
#include "ado/DataEnvironment.h"

#include "strings/PlatformTexts.h"
#include "strings/PlatformTexts.h"

namespace ado {

using strings::PlatformText;

namespace {
constexpr long ObjectClosed = 3704;
}

DEConnection::DEConnection(std::string provider, std::vector<std::pair<std::string, std::string>> properties)
    : provider_(std::move(provider)), properties_(std::move(properties)) {}

std::pair<std::string, std::string>& DEConnection::find(const std::string& name) {
  for (auto& p : properties_)
    if (p.first == name) return p;
  // Names must match exactly, case included.
  com::raise(adErrItemNotFound, strings::platformText(PlatformText::NoConnectionProperty, {name}));
}

void DEConnection::setProperty(const std::string& name, const std::string& value) { find(name).second = value; }

std::string DEConnection::ConnectionString() const {
  std::string text = "Provider=" + provider_;
  // For example, provider P with Data Source=a.db gives "Provider=P;Data Source=a.db".
  for (const auto& [name, value] : properties_) text += ";" + name + "=" + value;
  return text;
}

void DERecordset::Open(const std::string& source) {
  // The text is read again at each Open, so a setProperty counts from the next Open but not for
  // Requery.
  control_.ConnectionString = connection_->ConnectionString();
  control_.CommandType = adCmdText;
  control_.RecordSource = source;
  // Cleared first so that a failing Refresh leaves the set counted as closed.
  open_ = false;
  control_.Refresh();
  open_ = true;
}

void DERecordset::Close() {
  control_.Recordset().Close();
  open_ = false;
}

void DERecordset::Requery() {
  if (!open_) com::raise(ObjectClosed, strings::platformText(PlatformText::ObjectClosed));
  open_ = false;
  control_.Refresh();
  open_ = true;
}

}  // namespace ado
