#pragma once

// The streaming state of a data reader (not a public API).

#include <memory>
#include <vector>

#include "qandro/supports/mysql_session.hpp"

namespace orvandel::providers::supports::detail {

class ReaderStream : public StreamOwner {
public:
  ReaderStream(std::shared_ptr<Session> session, MYSQL_RES* result);
  ~ReaderStream() override;

  // Fetches the next row; false at the end (the stream is then finished).
  bool next();
  // Frees the result (reading what is left of it) and the rest of the statement's results.
  void finish();
  void abandon() noexcept override;
  bool closed() const { return m_result == nullptr; }
  // The column at index; throws for an index out of range.
  const model::data::ColumnModel& column(int index) const;

  std::vector<model::data::ColumnPtr> columns;
  MYSQL_ROW row = nullptr;
  unsigned long* lengths = nullptr;

private:
  void release();

  std::shared_ptr<Session> m_session;
  MYSQL_RES* m_result;
  bool m_closed_under_it = false;
};

}  // namespace orvandel::providers::supports::detail
