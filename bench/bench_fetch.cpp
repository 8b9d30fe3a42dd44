// Reading a large result into a table model, against the reference client printing it.
//   fetch: ours <seconds>, reference <seconds>, ratio <ours/reference>

#include <cstdio>
#include <iostream>
#include <vector>

#include <glibmm/init.h>

#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"

namespace {

using namespace orvandel;

// The size of the result as the reference client's batch output: a header line, then one line per
// row, cells separated by tabs, NULL written as NULL, tab, newline, backslash and NUL escaped.
long long tsv_bytes(const model::data::TableModel& model) {
  long long bytes = 0;
  std::size_t columns = model.get_n_columns();
  for (const auto& column : model.get_columns()) bytes += static_cast<long long>(column->get_name().size()) + 1;
  for (guint row = 0; row < model.get_n_rows(); ++row) {
    bytes += static_cast<long long>(columns);
    for (std::size_t column = 0; column < columns; ++column) {
      auto text = model.get_text_at(column, row);
      if (!text) {
        bytes += 4;
        continue;
      }
      bytes += static_cast<long long>(text->size());
      for (char c : *text)
        if (c == '\t' || c == '\n' || c == '\\' || c == '\0') ++bytes;
    }
  }
  return bytes;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

int main() {
  Glib::init();
  auto account = bench::bench_account();
  const std::string query = std::string("SELECT * FROM ") + bench::rows_1m_database + "." + bench::rows_1m_table;
  try {
    auto provider = bench::open_provider(account);
    bench::ensure_rows_1m(*provider);
    const std::vector<std::string> reference = {"--batch", "-e", query};
    bench::run_reference_client(account, reference);  // warms the server's buffer pool

    // First run: the memory that holding the model takes.
    long long baseline = bench::resident_bytes();
    bench::reset_peak_resident();
    double start = bench::now_seconds();
    auto model = provider->execute_model(query);
    std::vector<double> ours = {bench::now_seconds() - start};
    long long peak = bench::peak_resident_bytes() - baseline;
    long long held = bench::resident_bytes() - baseline;
    long long tsv = tsv_bytes(*model);
    std::cout << "rows: " << model->get_n_rows() << ", columns: " << model->get_n_columns() << "\n"
              << "result as TSV: " << bench::megabytes(tsv) << "\n"
              << "model: peak " << bench::megabytes(peak) << " over the baseline, held " << bench::megabytes(held)
              << ", store " << bench::megabytes(static_cast<long long>(model->get_stored_bytes())) << "\n"
              << "memory: peak / TSV " << static_cast<double>(peak) / static_cast<double>(tsv) << " (at most 2)\n";
    if (model->get_n_rows() != bench::rows_1m_count) {
      std::cerr << "unexpected row count\n";
      return 1;
    }
    model.reset();

    std::vector<double> theirs;
    for (int run = 0; run < 3; ++run) {
      theirs.push_back(bench::run_reference_client(account, reference));
      start = bench::now_seconds();
      auto again = provider->execute_model(query);
      ours.push_back(bench::now_seconds() - start);
    }
    std::cout << "ours:";
    for (double s : ours) std::cout << " " << seconds(s);
    std::cout << " s\nreference:";
    for (double s : theirs) std::cout << " " << seconds(s);
    std::cout << " s\n";
    double ours_median = bench::median(ours), theirs_median = bench::median(theirs);
    std::cout << "fetch: ours " << seconds(ours_median) << ", reference " << seconds(theirs_median) << ", ratio "
              << seconds(ours_median / theirs_median) << "\n";
  } catch (const Glib::Error& error) {
    std::cerr << "fetch: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
