/*
 * Writes a large SQL script in the layout of a mysqldump file and keeps it on disk for later runs.
 * The entry point first looks for a finished script and its `.meta` description; only when they do
 * not match does it generate one, into a partial file that is then renamed. Generation sends
 * everything through one writer, which counts bytes and statements as it goes, and the byte count
 * in turn decides when each table has enough rows. One seeded generator serves all tables in turn,
 * so adding, dropping or reordering a draw changes everything after it and calls for a new FORMAT.
 */
#include "bench/support/dump_script.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "bench/support/bench_process.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::bench {

namespace {

// Bumped whenever the text written changes, so that an old cached file is not taken for a new one.
constexpr int FORMAT = 2;
// The size at which an INSERT stops taking rows. It is tested before a row is added, so a
// statement can pass it by up to one row and its ending.
constexpr std::size_t EXTENDED_INSERT = 1024 * 1024;

// A seeded generator built only on 64-bit unsigned arithmetic, which wraps by definition, so a
// seed gives the same sequence with every compiler and standard library. The cache depends on
// that: seed and target size stand for the content.
class Random {
public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; `n` must not be 0, as the remainder would divide by zero.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  template <std::size_t N> std::string_view pick(const std::array<std::string_view, N>& from) { return from[below(N)]; }

private:
  std::uint64_t m_state;
};

// The names mix plain ASCII with accented, Cyrillic and CJK letters, both kinds of quote and a
// backslash, so they may enter the script only through quoted().
constexpr std::array<std::string_view, 12> FIRST = {"Anna",   "José",  "Łukasz",  "Zoë",     "Ingrid", "Kenji",
                                                    "Amélie", "Björn", "Siobhán", "Nikolai", "Ayşe",   "Chen"};
constexpr std::array<std::string_view, 10> LAST = {"O'Brien",   "Müller",   "D\"Angelo", "Nakamura 中村", "Smith",
                                                   "Øvergaard", "Van\\Dyk", "Kowalski",  "Ибрагимов",     "Lee"};
// Statement ends, comment openers, DELIMITER and BEGIN/END words, a real tab and a real line
// break, all of them plain data once inside a string literal. A reader that splits the script
// without tracking quotes cuts statements at the wrong place.
constexpr std::array<std::string_view, 16> WORDS = {
    "semi;colon", "-- not a comment", "/* nor this */", "it's",        "C:\\temp\\file.sql",
    "\"quoted\"", "50% off",          "tab\there",      "line\nbreak", "naïve café",
    "日本語",     "DELIMITER ;;",     "END;",           "BEGIN",       "#hash",
    "plain"};
// order() and event() put STATUS and KINDS between quotes without escaping, so no entry may hold a
// quote or backslash. STATUS must also match the enum of the `orders` table, and KINDS fit its
// varchar(20).
constexpr std::array<std::string_view, 4> STATUS = {"new", "paid", "shipped", "void"};
constexpr std::array<std::string_view, 5> KINDS = {"login", "logout", "purchase", "refund", "note"};

void quoted(std::string& out, std::string_view text) {
  out += '\'';
  out += vossa::supports::database::SqlText::escape_string(text);
  out += '\'';
}

// to_chars ignores the locale, so the decimal sign is always a point. The buffer holds any 64-bit
// integer (20 characters at most) and the shortest exact form of a double.
template <class T> void number(std::string& out, T value) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// Writes the last two digits with a leading zero: 7 gives "07", 123 gives "23".
void two_digits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// Years run from 2015 to 2024. Days stop at 28, so every month has the day drawn and no date is
// invalid.
void date(std::string& out, Random& random, bool with_time) {
  out += '\'';
  number(out, 2015 + random.below(10));
  out += '-';
  two_digits(out, 1 + random.below(12));
  out += '-';
  two_digits(out, 1 + random.below(28));
  if (with_time) {
    out += ' ';
    two_digits(out, random.below(24));
    out += ':';
    two_digits(out, random.below(60));
    out += ':';
    two_digits(out, random.below(60));
  }
  out += '\'';
}

// Appends one row in parentheses. The INSERT names no columns, so the order of values here must
// follow the CREATE TABLE of `customers` in write_dump(); the same holds for order() and event().
void customer(std::string& out, Random& random, std::uint64_t id) {
  out += '(';
  number(out, id);
  out += ',';
  std::string name(random.pick(FIRST));
  name += ' ';
  name += random.pick(LAST);
  quoted(out, name);
  out += ',';
  // About one address in eight is NULL. The others contain the id, so no two are equal.
  if (random.below(8) == 0) {
    out += "NULL";
  } else {
    quoted(out, "user" + std::to_string(id) + "@example.com");
  }
  out += ',';
  if (random.below(5) == 0) {
    out += "NULL";
  } else {
    std::string note;
    // Two to thirteen words, each followed by a space, the last one included.
    for (auto words = 2 + random.below(12); words > 0; --words) {
      note += random.pick(WORDS);
      note += ' ';
    }
    quoted(out, note);
  }
  out += ',';
  // The amount is built from digits, not from a floating-point number: 1234 and 5 give 1234.05.
  // The largest, 999999.99, fits decimal(12,2).
  number(out, random.below(1000000));
  out += '.';
  two_digits(out, random.below(100));
  out += ',';
  if (random.below(10) == 0) out += "NULL";
  else date(out, random, true);
  out += ',';
  number(out, random.below(2));
  out += ')';
}

void order(std::string& out, Random& random, std::uint64_t id, std::uint64_t customers) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '(';
  number(out, id);
  out += ',';
  // Customer ids run from 1 without gaps, so 1 + below(customers) hits an existing customer
  // whenever that table has rows.
  number(out, 1 + random.below(customers));
  out += ',';
  // Ranges from -50 (a draw of 0) to about 99949.99 (a draw of 9999999). The negative amounts stay
  // in the table, because the trigger that raises them to 0 is created after the rows are
  // inserted.
  if (random.below(20) == 0) out += "NULL";
  else number(out, static_cast<double>(random.below(10000000)) / 100.0 - 50.0);
  out += ",'";
  out += random.pick(STATUS);
  out += "',";
  date(out, random, false);
  out += ',';
  // One payload in ten is NULL, one in ten is an empty string, which is a different value, and the
  // rest are hex literals of 4 to 63 bytes.
  const auto kind = random.below(10);
  if (kind == 0) {
    out += "NULL";
  } else if (kind == 1) {
    out += "''";
  } else {
    out += "0x";
    for (auto bytes = 4 + random.below(60); bytes > 0; --bytes) {
      const auto byte = random.below(256);
      // Two digits for each byte, high half first: 167 is written as A7. A literal therefore never
      // has an odd number of digits.
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  out += ')';
}

void event(std::string& out, Random& random, std::uint64_t id) {
  out += '(';
  number(out, id);
  out += ",'";
  out += random.pick(KINDS);
  out += "',";
  std::string body = "{\"user\":" + std::to_string(random.below(100000)) + ",\"text\":\"";
  body += random.pick(WORDS);
  // The C++ literal yields two backslashes at each place, as JSON text writes one; quoted() then
  // applies the SQL escaping on top of that.
  body += "\",\"path\":\"C:\\\\data\\\\";
  body += std::to_string(random.below(1000));
  body += "\",\"tags\":[\"a\",\"b;c\"]}";
  quoted(out, body);
  out += ',';
  if (random.below(6) == 0) out += "NULL";
  else date(out, random, true);
  out += ')';
}

// Keeps the totals in the caller's DumpScript in step with the file, so that object must outlive
// the writer. A successful run ends with close(); the destructor closes the file only when close()
// was not reached, and reports nothing.
class Writer {
public:
  // Binary mode keeps line breaks as they are, so the bytes counted equal the file's size, which
  // read_description() compares later. The buffer has to be set before the first write.
  Writer(const std::string& path, DumpScript& dump) : m_dump(dump), m_file(std::fopen(path.c_str(), "wb")) {
    if (!m_file) fail("cannot write the dump file " + path);
    std::setvbuf(m_file, nullptr, _IOFBF, 4 * 1024 * 1024);
  }
  ~Writer() {
    if (m_file) std::fclose(m_file);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Text a client does not run: comments and blank lines, DELIMITER lines.
  void text(std::string_view text) { write(text); }
  // One statement, with its delimiter and line break included in `text`.
  void statement(std::string_view text) {
    write(text);
    ++m_dump.statements;
  }
  // Includes what is still in the buffer, so it is the size the file will have, not its present
  // size on disk.
  std::uint64_t written() const { return m_dump.bytes; }
  void close() {
    // Closing flushes up to 4 MiB of buffered text, so a full disk may show only here. The pointer
    // is then cleared so that the destructor does not close the file twice.
    if (std::fclose(m_file) != 0) fail("writing the dump file failed");
    m_file = nullptr;
  }

private:
  void write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) fail("writing the dump file failed");
    m_dump.bytes += text.size();
  }

  DumpScript& m_dump;
  std::FILE* m_file;
};

// `create` must be exactly one statement ending in ";\n", because it is counted as one. The lock
// taken at the end is released by table_tail(), which has to follow the rows.
void table_head(Writer& out, std::string_view table, std::string_view create) {
  out.text("\n--\n-- Table structure for table `" + std::string(table) + "`\n--\n\n");
  out.statement("DROP TABLE IF EXISTS `" + std::string(table) + "`;\n");
  out.statement("/*!40101 SET @saved_cs_client     = @@character_set_client */;\n");
  out.statement("/*!40101 SET character_set_client = utf8mb4 */;\n");
  out.statement(create);
  out.statement("/*!40101 SET character_set_client = @saved_cs_client */;\n");
  out.text("\n--\n-- Dumping data for table `" + std::string(table) + "`\n--\n\n");
  out.statement("LOCK TABLES `" + std::string(table) + "` WRITE;\n");
  out.statement("/*!40000 ALTER TABLE `" + std::string(table) + "` DISABLE KEYS */;\n");
}

void table_tail(Writer& out, std::string_view table) {
  out.statement("/*!40000 ALTER TABLE `" + std::string(table) + "` ENABLE KEYS */;\n");
  out.statement("UNLOCK TABLES;\n");
}

// Rows of `table` in extended INSERTs until the file has grown to `until` bytes.
template <class Row> std::uint64_t rows(Writer& out, std::string_view table, std::uint64_t until, Row row) {
  std::string line;
  std::uint64_t count = 0;
  const std::string head = "INSERT INTO `" + std::string(table) + "` VALUES ";
  // `until` is a position in the whole file, not a size for this table. A file already past it
  // gets no rows and the result is 0.
  while (out.written() < until) {
    line = head;
    bool first = true;
    // Both limits are tested before a row is added, so the file passes `until` by less than one
    // row plus the two closing characters.
    while (line.size() < EXTENDED_INSERT && out.written() + line.size() < until) {
      if (!first) line += ',';
      first = false;
      // Ids start at 1 and go on across statements, so the last id is also the number of rows
      // returned.
      row(line, ++count);
    }
    // Reached when the head alone fills the space left: the head for `customers` has 31
    // characters, so with 20 bytes to go no row is added. Nothing is written then, and without the
    // break the loop would never end.
    if (first) break;
    line += ";\n";
    out.statement(line);
  }
  return count;
}

// Saves the session's settings in user variables and sets those under which the trigger, routine
// or view is created. Each use must be followed by SESSION_RESTORED on the same connection, and
// not be nested, as the variables are overwritten each time.
constexpr std::string_view SESSION_SAVED =
    "/*!50003 SET @saved_cs_client      = @@character_set_client */ ;\n"
    "/*!50003 SET @saved_cs_results     = @@character_set_results */ ;\n"
    "/*!50003 SET @saved_col_connection = @@collation_connection */ ;\n"
    "/*!50003 SET character_set_client  = utf8mb4 */ ;\n"
    "/*!50003 SET character_set_results = utf8mb4 */ ;\n"
    "/*!50003 SET collation_connection  = utf8mb4_general_ci */ ;\n"
    "/*!50003 SET @saved_sql_mode       = @@sql_mode */ ;\n"
    "/*!50003 SET sql_mode              = "
    "'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION' */ ;\n";
constexpr std::string_view SESSION_RESTORED =
    "/*!50003 SET sql_mode              = @saved_sql_mode */ ;\n"
    "/*!50003 SET character_set_client  = @saved_cs_client */ ;\n"
    "/*!50003 SET character_set_results = @saved_cs_results */ ;\n"
    "/*!50003 SET collation_connection  = @saved_col_connection */ ;\n";

// Each line of these blocks is one statement.
void session_lines(Writer& out, std::string_view lines) {
  // Each line, the last one too, must end in a line break. Without one, find() gives npos, end + 1
  // wraps to 0, nothing is removed and the loop does not end.
  while (!lines.empty()) {
    const auto end = lines.find('\n');
    out.statement(lines.substr(0, end + 1));
    lines.remove_prefix(end + 1);
  }
}

// Writes the sections in an order that loads: tables with their rows, then the trigger on
// `orders`, the routines, and last the view that reads both `customers` and `orders`. The seed
// alone decides the values; the target decides how many rows there are.
void write_dump(const std::string& path, std::uint64_t target, std::uint64_t seed, DumpScript& dump) {
  Writer out(path, dump);
  Random random(seed);
  out.text(
      "-- Dump of database `orvandel_bench` made for the script benchmark\n--\n-- Host: 127.0.0.1\n"
      "-- ------------------------------------------------------\n\n");
  // Each old value goes into an @OLD_ variable that the closing block reads back, so the two lists
  // must change together. The fixed +00:00 zone has no daylight saving gaps, so every random time
  // in `events` exists.
  session_lines(out,
                "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
                "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
                "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
                "/*!40101 SET NAMES utf8mb4 */;\n"
                "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"
                "/*!40103 SET TIME_ZONE='+00:00' */;\n"
                "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
                "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\n"
                "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
                "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n");

  // The view's stand-in, so that anything reading it before its turn finds its columns.
  out.text("\n--\n-- Temporary table structure for view `customer_totals`\n--\n\n");
  out.statement("DROP TABLE IF EXISTS `customer_totals`;\n");
  out.statement("/*!50001 DROP VIEW IF EXISTS `customer_totals`*/;\n");
  out.statement("SET @saved_cs_client     = @@character_set_client;\n");
  out.statement("SET character_set_client = utf8mb4;\n");
  out.statement("/*!50001 CREATE VIEW `customer_totals` AS SELECT\n 1 AS `id`,\n  1 AS `name`,\n  1 AS `total` */;\n");
  out.statement("SET character_set_client = @saved_cs_client;\n");

  // Leaves 10000 bytes for what follows the rows, unless the target is too small for that. A
  // target of 1000000 gives a body of 990000: customers fill the file up to 297000, events up to
  // 544500 and orders up to 990000.
  const std::uint64_t body = target > 20000 ? target - 10000 : target;
  table_head(out, "customers",
             "CREATE TABLE `customers` (\n"
             "  `id` int(11) NOT NULL,\n"
             "  `name` varchar(80) NOT NULL,\n"
             "  `email` varchar(120) DEFAULT NULL,\n"
             "  `note` text DEFAULT NULL,\n"
             "  `balance` decimal(12,2) NOT NULL DEFAULT 0.00,\n"
             "  `created` datetime DEFAULT NULL,\n"
             "  `active` tinyint(1) NOT NULL DEFAULT 1,\n"
             "  PRIMARY KEY (`id`)\n"
             ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\n");
  // The count is kept because order() draws its customer ids from it.
  const auto customers =
      rows(out, "customers", body * 3 / 10, [&](std::string& line, std::uint64_t id) { customer(line, random, id); });
  table_tail(out, "customers");
  dump.rows["customers"] = customers;

  table_head(out, "events",
             "CREATE TABLE `events` (\n"
             "  `id` int(10) unsigned NOT NULL,\n"
             "  `kind` varchar(20) NOT NULL,\n"
             "  `body` mediumtext DEFAULT NULL,\n"
             "  `ts` timestamp NULL DEFAULT NULL,\n"
             "  PRIMARY KEY (`id`)\n"
             ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\n");
  dump.rows["events"] =
      rows(out, "events", body * 55 / 100, [&](std::string& line, std::uint64_t id) { event(line, random, id); });
  table_tail(out, "events");

  table_head(out, "orders",
             "CREATE TABLE `orders` (\n"
             "  `id` bigint(20) NOT NULL,\n"
             "  `customer_id` int(11) NOT NULL,\n"
             "  `amount` double DEFAULT NULL,\n"
             "  `status` enum('new','paid','shipped','void') NOT NULL,\n"
             "  `placed` date DEFAULT NULL,\n"
             "  `payload` blob DEFAULT NULL,\n"
             "  PRIMARY KEY (`id`),\n"
             "  KEY `customer_id` (`customer_id`)\n"
             ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\n");
  // With a very small target `customers` may have no rows; the lower bound of 1 keeps below() from
  // dividing by zero.
  dump.rows["orders"] = rows(out, "orders", body, [&](std::string& line, std::uint64_t id) {
    order(line, random, id, std::max<std::uint64_t>(customers, 1));
  });
  table_tail(out, "orders");
  session_lines(out, SESSION_SAVED);
  // The trigger's body contains semicolons, so the client must split at ";;" until the delimiter
  // is set back. The session lines end in a plain ";" and therefore stay outside this pair.
  out.text("DELIMITER ;;\n");
  out.statement(
      "/*!50003 CREATE*/ /*!50003 TRIGGER `orders_before_insert` BEFORE INSERT ON `orders` FOR EACH ROW "
      "BEGIN\n  IF NEW.amount < 0 THEN\n    SET NEW.amount = 0;\n  END IF;\nEND */;;\n");
  out.text("DELIMITER ;\n");
  session_lines(out, SESSION_RESTORED);

  out.text("\n--\n-- Dumping routines for database 'orvandel_bench'\n--\n");
  out.statement("/*!50003 DROP FUNCTION IF EXISTS `customer_total` */;\n");
  session_lines(out, SESSION_SAVED);
  out.text("DELIMITER ;;\n");
  // COALESCE turns the NULL that SUM gives for a customer without orders into 0.
  out.statement(
      "CREATE FUNCTION `customer_total`(`cid` INT) RETURNS decimal(14,2)\n    READS SQL DATA\nBEGIN\n"
      "  DECLARE total DECIMAL(14,2) DEFAULT 0;\n"
      "  SELECT COALESCE(SUM(`amount`), 0) INTO total FROM `orders` WHERE `customer_id` = cid;\n"
      "  RETURN total;\nEND ;;\n");
  out.text("DELIMITER ;\n");
  session_lines(out, SESSION_RESTORED);
  out.statement("/*!50003 DROP PROCEDURE IF EXISTS `mark_inactive` */;\n");
  session_lines(out, SESSION_SAVED);
  out.text("DELIMITER ;;\n");
  // Holds semicolons in a comment and in a string, and an END CASE before the closing END, so
  // neither the first semicolon nor the first END marks the end of the statement.
  out.statement(
      "CREATE PROCEDURE `mark_inactive`(IN `days` INT)\n    MODIFIES SQL DATA\nBEGIN\n"
      "  DECLARE cutoff DATETIME;\n"
      "  -- a comment; with a semicolon\n"
      "  SET cutoff = NOW() - INTERVAL days DAY;\n"
      "  CASE WHEN days < 0 THEN\n    SET cutoff = NULL;\n  ELSE\n"
      "    UPDATE `customers` SET `active` = 0 WHERE `created` < cutoff AND `note` = 'never; matches';\n"
      "  END CASE;\nEND ;;\n");
  out.text("DELIMITER ;\n");
  session_lines(out, SESSION_RESTORED);

  out.text("\n--\n-- Final view structure for view `customer_totals`\n--\n\n");
  out.statement("/*!50001 DROP VIEW IF EXISTS `customer_totals`*/;\n");
  session_lines(out, SESSION_SAVED);
  // Three conditional comments on three lines form one statement, so this cannot go through
  // session_lines(), which would count each line.
  out.statement(
      "/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 SQL SECURITY DEFINER */\n"
      "/*!50001 VIEW `customer_totals` AS select `c`.`id` AS `id`,`c`.`name` AS `name`,"
      "sum(`o`.`amount`) AS `total` from (`customers` `c` join `orders` `o` "
      "on(`o`.`customer_id` = `c`.`id`)) group by `c`.`id`,`c`.`name` */;\n");
  session_lines(out, SESSION_RESTORED);

  out.text("\n");
  session_lines(out,
                "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\n"
                "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n"
                "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\n"
                "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\n"
                "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
                "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
                "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"
                "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;\n");
  out.text("\n-- Dump completed\n");
  // The file must be closed, and its errors known, before dump_script() renames it.
  out.close();
}

// Writes the key and value pairs that read_description() parses; a key changed here must change
// there too. Table names are read back as single words, so they may contain no blanks.
std::string describe(const DumpScript& dump, std::uint64_t seed) {
  std::ostringstream text;
  text << "format " << FORMAT << "\nseed " << seed << "\nbytes " << dump.bytes << "\nstatements " << dump.statements
       << "\n";
  for (const auto& [table, count] : dump.rows) text << "rows " << table << " " << count << "\n";
  return text.str();
}

// Returns true only when the stored script can be used again. `dump` is filled along the way even
// when the answer is false, so the caller must discard it then. Without a `.meta` file the loop
// does not run, and `format` stays 0 and fails the test.
bool read_description(const std::string& path, std::uint64_t seed, DumpScript& dump) {
  std::ifstream in(path + ".meta");
  std::string key;
  int format = 0;
  std::uint64_t stored_seed = 0;
  while (in >> key) {
    if (key == "format") {
      in >> format;
    } else if (key == "seed") {
      in >> stored_seed;
    } else if (key == "bytes") {
      in >> dump.bytes;
    } else if (key == "statements") {
      in >> dump.statements;
    } else if (key == "rows") {
      std::string table;
      std::uint64_t count = 0;
      in >> table >> count;
      dump.rows[table] = count;
    }
  }
  struct stat info {};
  // The size comparison catches a script that was cut short or replaced by one of another length;
  // the content itself is not read.
  return format == FORMAT && stored_seed == seed && dump.bytes > 0 && ::stat(path.c_str(), &info) == 0 &&
         static_cast<std::uint64_t>(info.st_size) == dump.bytes;
}

}  // namespace

// Size and seed are part of the file name, so different requests sit side by side in the folder:
// 1000000 and 7 give "dump-1000000-7.sql".
DumpScript dump_script(const std::string& folder, std::uint64_t target_bytes, std::uint64_t seed) {
  DumpScript dump;
  dump.path = folder + "/dump-" + std::to_string(target_bytes) + "-" + std::to_string(seed) + ".sql";
  if (read_description(dump.path, seed, dump)) return dump;
  const std::string path = dump.path;
  // Clears what a rejected description may have left behind. The writer adds to `bytes`, and
  // rows() measures its progress by it, so a stale count would leave tables short or empty.
  dump = DumpScript();
  dump.path = path;
  // An interrupted run leaves only the `.part` file, which is not taken for a finished script. The
  // rename stays within one folder and replaces an older script in one step.
  const std::string partial = dump.path + ".part";
  write_dump(partial, target_bytes, seed, dump);
  if (std::rename(partial.c_str(), dump.path.c_str()) != 0) fail("cannot move the dump file into place");
  // Written last: if the run stops before this, the next call finds no matching description and
  // generates the script again.
  std::ofstream(dump.path + ".meta") << describe(dump, seed);
  return dump;
}

}  // namespace orvandel::bench
