/*
 * Gives the shell tests read access to the main window and its data controls as plain strings.
 * Form1Probe returns the last SQL text, the connection text and the last message result of a Form1
 * as std::string. headers and firstColumn read what a grid shows through the Qt model of its
 * QTableView, while column reads the values of a record set directly. These helpers only read:
 * none of them changes the form, the model or the record set.
 */
#pragma once
// What the tests read of the main window beside its public members.
#include <QAbstractItemModel>
#include <QTableView>
#include <string>
#include <vector>

#include "shell/Form1.h"

struct Form1Probe {
  static std::string lastSql(Form1& f) { return f.lastSql.toString(); }
  static std::string connectionText(Form1& f) { return f.connectionText.toString(); }
  static std::string lastMessageResult(Form1& f) { return f.lastMessageResult; }
};

// Header texts of the horizontal header, in column order. The control's widget is expected to be a
// QTableView.
inline std::vector<std::string> headers(forms::Control& grid) {
  const QAbstractItemModel* model = qobject_cast<QTableView*>(grid.widget())->model();
  std::vector<std::string> names;
  for (int c = 0; c < model->columnCount(); ++c)
    names.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
  return names;
}

inline std::vector<std::string> firstColumn(forms::Control& grid) {
  const QAbstractItemModel* model = qobject_cast<QTableView*>(grid.widget())->model();
  std::vector<std::string> cells;
  // Texts of column 0 in every row, in model order: what the user sees as the first column.
  for (int r = 0; r < model->rowCount(); ++r) cells.push_back(model->index(r, 0).data().toString().toStdString());
  return cells;
}

// The texts of one field in every row of a record set.
inline std::vector<std::string> column(ado::Adodc& control, const std::string& field) {
  ado::Recordset& rs = control.Recordset();
  std::vector<std::string> values;
  // The field index is looked up once. Rows are then read by 0-based index through cellText, from
  // 0 to RecordCount() - 1, rather than by stepping the record set.
  const int c = rs.FieldIndex(field);
  for (long r = 0; r < rs.RecordCount(); ++r) values.push_back(rs.cellText(r, c));
  return values;
}
