#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace orvandel::tests::collation_rows {

// A table without a key whose rows come in pairs that its collations (and PAD SPACE) hold equal
// though their bytes differ: 'a'/'A', 'x'/'x ', 'e'/'é' in a utf8mb4_general_ci column, 'ab'/'AB'
// in a latin1 one, beside a BINARY and a BLOB column. A statement that finds a row by `=` lands on
// the first of a pair the scan meets.
struct Row {
  std::string k, label, l1, b, bl;  // each column's bytes in hexadecimal, in its own character set
};

inline std::vector<Row> rows() {
  return {{"61", "70", "FC", "0100", "FF"},   {"41", "70", "FC", "0100", "FF"},  {"78", "71", "FC", "0100", "FF"},
          {"7820", "71", "FC", "0100", "FF"}, {"65", "72", "FC", "0100", "FF"},  {"C3A9", "72", "FC", "0100", "FF"},
          {"4C", "73", "6162", "0200", "00"}, {"4C", "73", "4142", "0200", "00"}};
}

inline std::string create(const std::string& table) {
  return "CREATE TABLE `" + table +
         "` (k VARCHAR(10) COLLATE utf8mb4_general_ci, label VARCHAR(10) COLLATE utf8mb4_general_ci,"
         " l1 VARCHAR(10) CHARACTER SET latin1, b BINARY(2), bl BLOB) DEFAULT CHARSET=utf8mb4";
}

inline std::string insert(const std::string& table, const std::vector<Row>& rows) {
  std::string sql = "INSERT INTO `" + table + "` VALUES ";
  for (std::size_t i = 0; i < rows.size(); ++i)
    sql += std::string(i ? ", " : "") + "(_utf8mb4 X'" + rows[i].k + "', _utf8mb4 X'" + rows[i].label +
           "', _latin1 X'" + rows[i].l1 + "', X'" + rows[i].b + "', X'" + rows[i].bl + "')";
  return sql;
}

// The query that shows a table's rows byte for byte, as `lines` reads its answer.
inline std::string shown(const std::string& table) {
  return "SELECT HEX(k), HEX(label), HEX(l1), HEX(b), HEX(bl) FROM `" + table + "`";
}

// The sorted lines of the answer to shown(), or of `rows` written so.
inline std::vector<std::string> lines(const std::string& answer) {
  std::vector<std::string> result;
  std::istringstream in(answer);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) result.push_back(line);
  std::sort(result.begin(), result.end());
  return result;
}
inline std::vector<std::string> lines(const std::vector<Row>& rows) {
  std::string answer;
  for (const auto& row : rows) answer += row.k + "\t" + row.label + "\t" + row.l1 + "\t" + row.b + "\t" + row.bl + "\n";
  return lines(answer);
}

}  // namespace orvandel::tests::collation_rows
