// CSV export of the 1,000,000-row table: our streamed read of the query written to a file as the rows
// arrive, against the reference client writing the same rows with --batch --quick into a file. Peak
// memory over the baseline is printed for ours.
//   export: ours <seconds>, reference <seconds>, ratio <ours/reference>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <giomm/init.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "bench/support/bench_connection.hpp"
#include "bench/support/bench_folder.hpp"
#include "bench/support/bench_server.hpp"
#include "bench/support/rows_1m.hpp"
#include "qandro/contracts/idata_reader.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace {

using namespace orvandel;

// Gives -1 when the file cannot be read by stat, so a missing output shows up in the round's line
// as -1 bytes instead of ending the run.
long long file_bytes(const std::string& path) {
  GStatBuf info;
  return g_stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

int main() {
  // A fixed locale keeps the decimal point in the printed seconds and ratio, whatever the
  // environment sets.
  std::setlocale(LC_ALL, "C.UTF-8");
  auto account = bench::bench_account();
  const std::string folder = bench::make_bench_folder("export");
  Gio::init();
  const std::string query = std::string("SELECT * FROM ") + bench::rows_1m_database + "." + bench::rows_1m_table;
  try {
    bench::ensure_rows_1m(*bench::open_provider(account));

    auto connection = bench::open_connection(account, {}, "7f9c2b14-5e3d-4a61-9b08-2c4d6e8f0a13");
    auto exporter = vossa::supports::data::extractors::DsvExtractor::create("csv");

    const std::string ours_file = Glib::build_filename(folder, "ours.csv");
    const std::string reference_file = Glib::build_filename(folder, "reference.tsv");
    // Without --quick the client would hold the whole result in memory before writing its first
    // row.
    const std::vector<std::string> reference = {"--batch", "--quick", "-e", query};
    bench::run_reference_client(account, reference, reference_file);  // warms the server's buffer pool

    std::vector<double> ours, theirs;
    for (int run = 0; run < 3; ++run) {
      theirs.push_back(bench::run_reference_client(account, reference, reference_file));
      // Peak and baseline are both taken anew in each round, after the reference has run, so
      // memory kept from an earlier round is not counted again.
      bench::reset_peak_resident();
      long long baseline = bench::resident_bytes();
      double start = bench::now_seconds();
      // The clock covers running the query as well as writing the rows; the file sizes are read
      // after it has stopped.
      auto reader = connection->execute_reader(query);
      auto written = exporter->export_reader_to_file(*reader, ours_file);
      double end = bench::now_seconds();
      ours.push_back(end - start);
      std::printf(
          "run %d: ours %.3f s (%lld rows, %lld bytes, peak %s over the baseline), reference %.3f s "
          "(%lld bytes)\n",
          run + 1, end - start, static_cast<long long>(written), file_bytes(ours_file),
          bench::megabytes(bench::peak_resident_bytes() - baseline).c_str(), theirs.back(), file_bytes(reference_file));
      // An incomplete export would look fast, so a wrong count ends the bench before any ratio is
      // printed.
      if (written != bench::rows_1m_count) {
        std::fprintf(stderr, "unexpected row count\n");
        return 1;
      }
    }
    connection->close();
    bench::remove_folder(folder);
    // With three runs the median is the middle one: 2.0, 2.4 and 9.0 s give 2.4, so one slow run
    // does not move it. Against a reference of 3.0 the ratio is 0.80, and below 1 ours is faster.
    double ours_median = bench::median(ours), theirs_median = bench::median(theirs);
    std::printf("export: ours %.3f, reference %.3f, ratio %.2f\n", ours_median, theirs_median,
                ours_median / theirs_median);
  } catch (const Glib::Error& error) {
    std::fprintf(stderr, "export: %s\n", error.what());
    // An error skips the removal at the end of the try block, so the folder is removed here.
    bench::remove_folder(folder);
    return 1;
  }
  return 0;
}
