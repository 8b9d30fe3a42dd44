/*
 * Exercises a table model filled with rows of text cells, then read, edited and taken apart
 * through the model, its row objects and their value objects. Cells can be reached as text or as
 * values, and the checks compare both views after edits, moves and removals. The helper that fills
 * a model also fixes the contents on which many expected numbers rest. Cell lookups on the model
 * take the column first and the row second; on a row they take the column alone.
 */
#include "marnel/data/table_model.hpp"

#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

#include "marnel/data/data_set_model.hpp"
#include "marnel/data/value_int32.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"

namespace table_model_test {
namespace {

using namespace orvandel::model::data;

// A model filled the way a provider fills it: id INT, name VARCHAR, note TEXT (NULL in odd rows).
Glib::RefPtr<TableModel> stored_model(int rows) {
  auto model = TableModel::create_with_columns({ColumnModel::create_full("id", DataType::INT),
                                                ColumnModel::create_full("name", DataType::STRING, 32),
                                                ColumnModel::create_full("note", DataType::STRING)});
  // Row i gets a note of i * 1000 bytes, so row 0 has an empty text rather than NULL, and with 40
  // rows the even rows 34, 36 and 38 go past 32768 bytes.
  for (int i = 0; i < rows; ++i) {
    std::string id = std::to_string(i), name = "name-" + id, note(i * 1000, 'x');  // some rows over 32 KiB
    // The pointers lead into strings that die at the end of this pass, so the model has to copy
    // the bytes during the call. In odd rows the null pointer alone marks the NULL; the length
    // beside it is still that of the unused text.
    const char* cells[] = {id.c_str(), name.c_str(), i % 2 ? nullptr : note.c_str()};
    std::size_t lengths[] = {id.size(), name.size(), note.size()};
    model->append_text_row(cells, lengths);
  }
  return model;
}

// Records items-changed emissions.
struct ChangeLog {
  // The slot captures this and is not disconnected here, so the log must stay at one address and
  // outlast the model's last signal. Rows added before it is built leave no entry.
  explicit ChangeLog(const Glib::RefPtr<TableModel>& model) {
    model->signal_items_changed().connect(
        [this](guint position, guint removed, guint added) { changes.emplace_back(position, removed, added); });
  }
  std::vector<std::tuple<guint, guint, guint>> changes;
};

TEST(TableModel, StoredRowsReadBackExactly) {
  auto model = stored_model(40);
  ASSERT_EQ(model->get_n_rows(), 40u);
  ASSERT_EQ(model->get_n_items(), 40u);
  for (guint row = 0; row < 40; ++row) {
    EXPECT_EQ(model->get_text_at(0, row), std::to_string(row));
    EXPECT_EQ(model->get_text_at(1, row), "name-" + std::to_string(row));
    if (row % 2) EXPECT_FALSE(model->get_text_at(2, row));
    else EXPECT_EQ(model->get_text_at(2, row)->size(), row * 1000);
  }
  auto id = model->get_value_at(0, 7);
  ASSERT_TRUE(std::dynamic_pointer_cast<ValueInt32>(id));
  EXPECT_EQ(std::dynamic_pointer_cast<ValueInt32>(id)->get_int32(), 7);
  // A NULL cell still gives a value object, which knows its column's type; a null pointer is the
  // answer for a place outside the table, here column 3 or row 40.
  EXPECT_TRUE(model->get_value_at(2, 7)->get_is_null());
  EXPECT_EQ(model->get_value_at(2, 7)->get_data_type(), DataType::STRING);
  EXPECT_FALSE(model->get_value_at(3, 0));
  EXPECT_FALSE(model->get_value_at(0, 40));
  EXPECT_FALSE(model->get_text_at(0, 40));
}

TEST(TableModel, IsAListModelOfRowsWithStableIdentity) {
  auto model = stored_model(3);
  GListModel* list = G_LIST_MODEL(model->gobj());
  EXPECT_EQ(g_list_model_get_item_type(list), RowModel::get_type());
  // The list hands over a reference each time, hence the two unrefs below. Both are held while the
  // pointers are compared, so equal addresses mean one object and not memory used again.
  gpointer first = g_list_model_get_item(list, 1);
  gpointer second = g_list_model_get_item(list, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(g_list_model_get_item(list, 3), nullptr);
  g_object_unref(first);
  g_object_unref(second);

  auto row = model->get_row(2);
  EXPECT_EQ(row, model->get_rows()[2]);
  EXPECT_EQ(row->get_value_at(1), row->get_value_at(1));  // the same value object while the row lives
  EXPECT_EQ(model->get_value_at(1, 2), row->get_value_at(1));
  int count = 0;
  for (const auto& item : model->get_rows()) {
    EXPECT_EQ(item->get_model(), model.get());
    ++count;
  }
  EXPECT_EQ(count, 3);
}

TEST(TableModel, NewRowsCarryDefaultsAndTheInsertedVersion) {
  auto model = TableModel::create_with_types({DataType::BOOLEAN, DataType::INT, DataType::STRING, DataType::DATETIME});
  auto row = model->new_row();
  EXPECT_EQ(row->get_model(), nullptr);
  EXPECT_EQ(row->get_version(), ROW_INSERTED);
  ASSERT_EQ(row->get_n_values(), 4u);
  EXPECT_EQ(row->get_value_at(0)->to_string(), "false");
  EXPECT_EQ(row->get_value_at(1)->to_string(), "0");
  EXPECT_EQ(row->get_value_at(2)->to_string(), "");
  EXPECT_TRUE(row->get_value_at(3)->get_is_null());
  EXPECT_EQ(model->get_n_rows(), 0u);  // not added yet
}

// A column that tells its table's default starts new rows from it; the server numbers an
// AUTO_INCREMENT column and works an expression out, so neither holds a value of ours.
TEST(TableModel, NewRowsStartFromTheDeclaredDefaults) {
  using Default = ColumnModel::Default;
  struct Case {
    DataType type;
    unsigned flags;
    // Has three states: no Default at all, which falls back to the type's own zero; a Default with
    // neither text nor expression, which gives NULL in a nullable column and an empty non-NULL
    // value in a NOT NULL one; and a Default with either, which shows that text. AUTO_INCREMENT
    // overrides this with NULL.
    std::optional<Default> declared;
    const char* shown;  // nullptr: NULL
  };
  const std::vector<Case> cases = {
      {DataType::INT, COLUMN_AUTO_INCREMENT | COLUMN_NOT_NULL, Default{}, nullptr},
      {DataType::INT, COLUMN_NOT_NULL, Default{"3", ""}, "3"},
      {DataType::ENUM, 0, Default{"G", ""}, "G"},
      {DataType::STRING, 0, Default{"", ""}, ""},
      {DataType::TIMESTAMP, COLUMN_NOT_NULL, Default{std::nullopt, "current_timestamp()"}, "current_timestamp()"},
      {DataType::INT, COLUMN_NOT_NULL, Default{}, ""},  // no default: nothing until typed
      {DataType::STRING, 0, Default{}, nullptr},
      {DataType::INT, 0, std::nullopt, "0"},  // nothing told: the type's own zero
  };
  std::vector<ColumnPtr> columns;
  for (const auto& c : cases) {
    auto column = ColumnModel::create_full("c", c.type);
    column->set_flags(c.flags);
    column->set_default(c.declared);
    columns.push_back(column);
  }
  // The reference to the model ends with this statement, so the values read below must live on in
  // the row. The columns share one name, and cases are matched to values by position.
  auto row = TableModel::create_with_columns(columns)->new_row();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto value = row->get_value_at(i);
    if (!cases[i].shown) {
      EXPECT_TRUE(value->get_is_null());
      continue;
    }
    EXPECT_FALSE(value->get_is_null());
    EXPECT_EQ(value->to_string(), cases[i].shown);
  }
}

TEST(TableModel, AppendInsertRemoveAndClearAnnounceTheirChanges) {
  auto model = stored_model(3);
  ChangeLog log(model);

  auto appended = model->new_row();
  model->append(appended);
  auto first = model->new_row();
  model->insert(first, 0);
  auto past_end = model->new_row();
  // A position of -1 means after the last row, and the signal must carry the real place: with five
  // rows already in, the entry is {5, 0, 1}.
  model->insert(past_end, -1);
  EXPECT_EQ(model->get_n_rows(), 6u);
  EXPECT_EQ(model->get_row(0), first);
  EXPECT_EQ(model->get_row(4), appended);
  EXPECT_EQ(model->get_row(5), past_end);
  EXPECT_EQ(model->get_text_at(0, 1), "0");  // stored rows moved down

  // The order is now first, "0", "1", "2", appended, past_end, so index 2 is "1" and "2" takes its
  // place. Five rows are left, which clear reports as the single change {0, 5, 0}.
  model->remove(2);  // stored row "1"
  EXPECT_EQ(model->get_text_at(0, 2), "2");
  model->clear();
  EXPECT_EQ(model->get_n_rows(), 0u);

  using C = std::tuple<guint, guint, guint>;
  EXPECT_EQ(log.changes, (std::vector<C>{C{3, 0, 1}, C{0, 0, 1}, C{5, 0, 1}, C{2, 1, 0}, C{0, 5, 0}}));
  // Rows taken out keep their values.
  EXPECT_EQ(appended->get_model(), nullptr);
  EXPECT_EQ(appended->get_value_at(0)->to_string(), "0");
}

TEST(TableModel, AddingARowMarksItInsertedAndARowBelongsToOneModel) {
  auto model = stored_model(2);
  auto original = model->get_row(0);
  EXPECT_EQ(original->get_version(), ROW_UNCHANGED);
  original->set_version(ROW_UPDATED);

  // A clone takes values and version along but belongs to no model, so it can be inserted; the
  // insert then overwrites the copied ROW_UPDATED.
  auto copy = original->clone();
  EXPECT_EQ(copy->get_version(), ROW_UPDATED);
  EXPECT_EQ(copy->get_value_at(1)->to_string(), "name-0");
  model->insert(copy, 1);
  EXPECT_EQ(copy->get_version(), ROW_INSERTED);

  // A row that is already in a model is refused.
  auto handler = g_log_set_handler(
      "marnel", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  model->append(original);
  g_log_remove_handler("marnel", handler);
  EXPECT_EQ(model->get_n_rows(), 3u);
}

TEST(TableModel, EditsOfStoredRowsSurviveTheirRowObjects) {
  auto model = stored_model(5);
  model->get_row(1)->set_value_at(1, ValueString::create("renamed"));
  model->get_row(2)->set_version(ROW_DELETED);
  {
    // Changed in place through a value the row handed out, then the row object goes.
    auto row = model->get_row(3);
    // This changes the value object itself, without going through set_value_at; the model's text
    // lookup must still see it, both while the row is held and after it goes.
    std::dynamic_pointer_cast<ValueString>(row->get_value_at(1))->set_itsvalue("in place");
    EXPECT_EQ(model->get_text_at(1, 3), "in place");
  }
  {
    auto row = model->get_row(4);
    row->get_values()[0] = ValueNull::create(DataType::INT);
  }
  EXPECT_EQ(model->get_text_at(1, 1), "renamed");
  EXPECT_EQ(model->get_row(1)->get_version(), ROW_UNCHANGED);  // versions are the caller's to set
  EXPECT_EQ(model->get_row(2)->get_version(), ROW_DELETED);
  EXPECT_EQ(model->get_text_at(1, 3), "in place");
  EXPECT_EQ(model->get_row(3)->get_value_at(1)->to_string(), "in place");
  EXPECT_FALSE(model->get_text_at(0, 4));
  EXPECT_EQ(model->get_text_at(1, 0), "name-0");  // untouched rows stay as stored
}

TEST(TableModel, RowsOutliveTheirModel) {
  Glib::RefPtr<RowModel> stored, edited;
  {
    // Three rows lose the model in different states: one untouched, one edited and one removed
    // beforehand. Each must still give its cells afterwards.
    auto model = stored_model(4);
    stored = model->get_row(0);
    edited = model->get_row(2);
    edited->set_value_at(0, ValueInt32::create(99));
    auto removed = model->get_row(1);
    model->remove(1);
    EXPECT_EQ(removed->get_text_at(1), "name-1");
  }
  EXPECT_EQ(stored->get_model(), nullptr);
  EXPECT_EQ(stored->get_text_at(1), "name-0");
  EXPECT_EQ(stored->get_value_at(2)->get_stored(), "");
  EXPECT_EQ(edited->get_value_at(0)->to_string(), "99");
}

TEST(TableModel, ModelsKeepTheirSourceAndColumns) {
  auto by_sql = TableModel::create_with_sql("SELECT 1");
  EXPECT_EQ(by_sql->get_statements(), "SELECT 1");
  auto by_name = TableModel::create_with_names("shop", "orders");
  EXPECT_EQ(by_name->get_schema(), "shop");
  EXPECT_EQ(by_name->get_entity(), "orders");

  auto model = stored_model(1);
  model->get_columns()[1]->set_title("Name");
  EXPECT_EQ(model->get_columns()[1]->get_title(), "Name");
  EXPECT_EQ(model->get_columns()[1]->get_data_size(), 32);
  EXPECT_GT(model->get_stored_bytes(), 0u);

  auto set = DataSetModel::create();
  set->get_tables().push_back(by_name);
  set->get_tables().push_back(model);
  EXPECT_EQ(set->find_table("orders"), by_name);
  EXPECT_FALSE(set->find_table("missing"));
}

// A text's own bytes, read beside it, stay with its row while the cell holds the value read with
// them: through the row's object, edits of its other cells, a copy, its removal; a value put in its
// place, or changed in place, has bytes of its own.
TEST(TableModel, CarriedBytesStayWithTheValueReadWithThem) {
  auto model = TableModel::create_with_columns(
      {ColumnModel::create_full("k", DataType::INT), ColumnModel::create_full("c", DataType::STRING)});
  // Marks column 1 as having its own bytes sent along: a text row then has three cells for two
  // columns, the last being the bytes that go with column 1.
  model->set_carried_columns({1});
  // The b is written as \x62 because a hex escape takes in all the hex digits after it, so \xad
  // followed by a plain b would be read as one escape.
  const std::string sjis("a\x81\xad\x62");
  const char* rows[][3] = {{"1", "a?b", sjis.c_str()}, {"2", nullptr, nullptr}, {"3", "", ""}};
  for (auto& cells : rows) {
    std::size_t lengths[] = {1, cells[1] ? std::strlen(cells[1]) : 0, cells[2] ? std::strlen(cells[2]) : 0};
    model->append_text_row(cells, lengths);
  }
  // The carried cells are no column and no value.
  EXPECT_EQ(model->get_n_columns(), 2u);
  EXPECT_EQ(model->get_row(0)->get_n_values(), 2u);
  EXPECT_FALSE(model->get_value_at(2, 0));
  EXPECT_FALSE(model->get_text_at(2, 0));
  EXPECT_EQ(model->get_row(0)->get_carried_at(1), sjis);
  EXPECT_FALSE(model->get_row(0)->get_carried_at(0));
  EXPECT_FALSE(model->get_row(1)->get_carried_at(1));
  // Empty bytes that were sent differ from none: row 2 gives an empty string, row 1 gives nothing.
  EXPECT_EQ(model->get_row(2)->get_carried_at(1), "");

  auto row = model->get_row(0);
  row->set_value_at(0, ValueInt32::create(5));
  EXPECT_EQ(row->get_carried_at(1), sjis);
  EXPECT_EQ(row->clone()->get_carried_at(1), sjis);
  model->remove(0);
  EXPECT_EQ(row->get_carried_at(1), sjis);
  // An edit taken back puts the value read in place again.
  auto read = row->get_value_at(1);
  // The new value has the same text, a?b, yet no carried bytes: they belong to the value object
  // read with them, not to equal text. Only that object, put back below, has them again.
  row->set_value_at(1, ValueString::create("a?b"));
  EXPECT_FALSE(row->get_carried_at(1));
  EXPECT_FALSE(row->clone()->get_carried_at(1));
  row->set_value_at(1, read);
  EXPECT_EQ(row->get_carried_at(1), sjis);

  // After the removal, row 1 is the one with key 3, whose bytes were empty but present, so their
  // absence below comes from the change in place. Setting the version must not bring them back.
  auto stored = model->get_row(1);
  std::dynamic_pointer_cast<ValueString>(stored->get_value_at(1))->set_itsvalue("y");
  EXPECT_FALSE(stored->get_carried_at(1));
  EXPECT_FALSE(stored->clone()->get_carried_at(1));
  stored->set_version(ROW_UPDATED);
  EXPECT_FALSE(stored->get_carried_at(1));
}

}  // namespace

TEST(TableModel, IndexOfFindsStoredEditedAndAddedRows) {
  auto model = stored_model(5);
  auto third = model->get_row(2);
  EXPECT_EQ(model->index_of(*third), 2);
  third->set_value_at(1, ValueString::create("edited"));
  auto added = model->new_row();
  EXPECT_EQ(model->index_of(*added), -1) << "a detached row is in no model";
  // The insert at 0 moves the edited row from 2 to 3, and index_of must follow it; the removal at
  // 3 then takes out that same row, which gives -1.
  model->insert(added, 0);
  EXPECT_EQ(model->index_of(*added), 0);
  EXPECT_EQ(model->index_of(*third), 3);
  model->remove(3);
  EXPECT_EQ(model->index_of(*third), -1);
  EXPECT_EQ(stored_model(1)->index_of(*model->get_row(1)), -1) << "a row of another model";
}
}  // namespace table_model_test
