/*
 * Turns a file or a text into one input stream and hands it to the hooks each format supplies:
 * load_stream for a preview, plan_import for an import. Both import entry points end in
 * import_stream, which passes the plan on to TableImport, and the outcome then comes through the
 * callback. Previews run on the calling thread and let exceptions reach the caller.
 */
#include "vossa/supports/data/extractors/stream_extractor.hpp"

#include "vossa/supports/data/extractors/import_target.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"

namespace orvandel::vossa::supports::data::extractors {

// The stop object is handed over at opening, so set_stop has to come first; one set later does not
// reach a stream that is already open.
Glib::RefPtr<Gio::InputStream> StreamExtractor::open_file() const { return open_option_file(get_options(), m_stop); }

void StreamExtractor::import_stream(Glib::RefPtr<Gio::InputStream> stream, const ImportTarget& target,
                                    std::shared_ptr<model::meta::MetaTable> table,
                                    contracts::data::ProgressCallback progress,
                                    foundation::AsyncCallback<std::int64_t> callback) {
  // Planning runs on the calling thread. What it throws is passed to the callback, so a caller
  // handles it like an error met halfway through the rows.
  try {
    ImportPlan plan = plan_import(std::move(stream), *table, target.escape);
    TableImport::Settings settings;
    settings.continue_on_error = get_continue_on_error();
    // The total stays 0, since the number of rows in a stream is not known before it has been
    // read; progress reports carry that 0.
    settings.failure_line = std::move(plan.failure_line);
    TableImport::start(std::move(settings), std::move(plan.source), std::move(plan.statements), target.prepare,
                       target.runner, std::move(progress), std::move(callback));
  } catch (...) {
    TableImport::fail(std::current_exception(), std::move(callback));
  }
}

void StreamExtractor::import_from_file_async(std::shared_ptr<contracts::database::IConnection> connection,
                                             std::shared_ptr<model::meta::MetaTable> table,
                                             contracts::data::ProgressCallback progress,
                                             foundation::AsyncCallback<std::int64_t> callback) {
  // Both are preconditions: without them GLib logs a critical and the method returns without
  // calling the callback.
  g_return_if_fail(connection && table);
  Glib::RefPtr<Gio::InputStream> stream;
  try {
    stream = open_file();
  } catch (...) {
    // Opening happens before import_stream and its own handler, so its error is turned into a
    // callback here instead of leaving an asynchronous method as an exception.
    return TableImport::fail(std::current_exception(), std::move(callback));
  }
  import_stream(stream, ImportTarget::for_connection(connection), std::move(table), std::move(progress),
                std::move(callback));
}

void StreamExtractor::import_from_text_async(std::string text,
                                             std::shared_ptr<contracts::database::IConnection> connection,
                                             std::shared_ptr<model::meta::MetaTable> table,
                                             contracts::data::ProgressCallback progress,
                                             foundation::AsyncCallback<std::int64_t> callback) {
  g_return_if_fail(connection && table);
  import_stream(open_text(text), ImportTarget::for_connection(connection), std::move(table), std::move(progress),
                std::move(callback));
}

std::int64_t StreamExtractor::import_from_file_finish(
    const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) {
  return result->get();
}

std::int64_t StreamExtractor::import_from_text_finish(
    const std::shared_ptr<foundation::AsyncResult<std::int64_t>>& result) {
  return result->get();
}

Glib::RefPtr<model::data::TableModel> StreamExtractor::load_from_file(int limit,
                                                                      const contracts::data::ProgressCallback&) {
  // The limit goes through unchanged, 0 or less meaning all rows. A preview is followed through
  // the row watch, not through progress.
  return load_stream(open_file(), limit);
}

Glib::RefPtr<model::data::TableModel> StreamExtractor::load_from_text(const std::string& text,
                                                                      const contracts::data::ProgressCallback&) {
  // With 0 as the limit the whole text is loaded, unless the row watch ends it earlier.
  return load_stream(open_text(text), 0);
}

}  // namespace orvandel::vossa::supports::data::extractors
