#pragma once
// A data environment: a connection given by a provider and named properties,
// and commands whose record sets are opened on it with a source text (a
// report reads them).

#include <string>
#include <utility>
#include <vector>

#include "ado/Adodc.h"

namespace ado {

class DEConnection {
 public:
  // properties: name and value, in the order of the connection text.
  DEConnection(std::string provider, std::vector<std::pair<std::string, std::string>> properties);

  // Sets a property's value; error 3265 when the connection has no such
  // property.
  void setProperty(const std::string& name, const std::string& value);

  // "Provider=...;" followed by every property as "name=value", separated by ";".
  std::string ConnectionString() const;

 private:
  std::pair<std::string, std::string>& find(const std::string& name);
  std::string provider_;
  std::vector<std::pair<std::string, std::string>> properties_;
};

// The record set of a command.
class DERecordset {
 public:
  explicit DERecordset(DEConnection& connection) : connection_(&connection) {}

  // Runs source on the command's connection; the rows stand from the first.
  void Open(const std::string& source);
  // Drops the rows; closing a closed record set does nothing.
  void Close();
  // Runs the source again; error 3704 when the record set is closed.
  void Requery();

  Recordset& Rows() { return control_.Recordset(); }

 private:
  DEConnection* connection_;
  Adodc control_;
  bool open_ = false;
};

// A text command of a data environment: the text stored with it and its
// record set, which is re-opened with other texts at run time.
struct DECommand {
  DECommand(DEConnection& connection, std::string text) : CommandText(std::move(text)), Recordset(connection) {}
  std::string CommandText;
  DERecordset Recordset;
};

}  // namespace ado
