#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/menu.h>
#include <glibmm/refptr.h>

#include "interface/assistant/request_stream.hpp"
#include "interface/assistant/talk_action.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::model::meta {
class MetaObject;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}
namespace orvandel::interface::editor {
class CodeView;
}
namespace orvandel::interface::widgets {
class ColorTextView;
}
namespace orvandel::interface::setting {
class AssistantSetting;
class LanguageProvider;
}  // namespace orvandel::interface::setting

namespace orvandel::interface::assistant {

class OpenAIMessage;

// A view that can ask an AI service about SQL: the SQL worksheets and the chat pane. The view
// supplies its connection, its editor and message view, the AI settings, its conversation with the
// answers still streaming, and a body builder over that conversation; the rest is done here: the
// "AI actions" menu, chat and completion requests to the chosen provider, and the answer's
// handling (its SQL replaces the editor's selection, its text goes to the message view).
//
// Requests run on workers; answer objects reach response_handler on the request's worker, and
// callbacks run on the main loop. A view that goes calls cancel_requests first, so that nothing
// of its requests runs after.
class IAssistantable {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using Objects = std::vector<std::shared_ptr<orvandel::model::meta::MetaObject>>;
  template <class T> using Callback = vossa::foundation::AsyncCallback<T>;
  template <class T> using Result = std::shared_ptr<vossa::foundation::AsyncResult<T>>;

  IAssistantable();
  virtual ~IAssistantable();
  IAssistantable(const IAssistantable&) = delete;
  IAssistantable& operator=(const IAssistantable&) = delete;

  // The editor context menu's section with the "AI actions" submenu of the "query" commands, one for
  // the process.
  static Glib::RefPtr<Gio::MenuModel> assistant_section();
  // Starts a new conversation.
  virtual void session();
  // Asks the provider named `provider` (the default provider when none has that name) through its
  // "chat/completions" endpoint; the question joins the conversation. Without any provider it ends
  // at once and sends nothing.
  virtual void chat_async(const std::string& provider, const std::string& model, const std::string& prompt,
                          const std::string& dbschema, const std::string& introduction, bool stream,
                          Callback<void> callback);
  virtual void chat_finish(const Result<void>& result);
  // The same through "completions", outside the conversation.
  virtual void completion_async(const std::string& provider, const std::string& model, const std::string& prompt,
                                const std::string& dbschema, const std::string& introduction, bool stream,
                                Callback<void> callback);
  virtual void completion_finish(const Result<void>& result);
  // "<api-url>/<endpoint>" of the provider named `provider_name`, falling back to the default
  // provider; "" and no provider when there is none.
  virtual std::string make_url(const std::string& endpoint, const std::string& provider_name,
                               std::shared_ptr<setting::LanguageProvider>* provider);
  virtual void request_stream_async(StreamRequest request, Callback<void> callback);
  virtual void request_stream_finish(const Result<void>& result);
  // One answer object, on the request's worker thread.
  virtual void response_handler(const std::string& response_chunk);

  // The CREATE texts of the attached objects (a schema with its tables and views), a blank line
  // between two. Reads the server: run it on the connection's worker. A failed load ends the text
  // there and puts the failure in `failure`.
  static std::string build_attach_schema(const Connection& connection, const Objects& attach_objects,
                                         std::string& failure);
  // The same on the connection's worker; a failure is shown over the main window.
  void build_attach_schema_async(const Objects& attach_objects, Callback<std::string> callback);

  // Stops the running requests; each ends with a cancelled error.
  void stop_requests();
  bool has_requests() const { return !m_requests.empty(); }

  // The headers of a request to `provider`: JSON both ways, and its bearer key when it has one.
  static std::vector<std::string> request_headers(const setting::LanguageProvider& provider);
  // The SQL of an answer: the inside of its first "```sql" block (to the end when it is not
  // closed), else the whole text; stripped.
  static std::string extract_sql(const std::string& content);

  virtual Connection get_connection() const = 0;
  virtual editor::CodeView& get_host_editor() = 0;
  virtual widgets::ColorTextView& get_host_message() = 0;
  virtual std::shared_ptr<setting::AssistantSetting> get_setting() const = 0;
  virtual Conversation& get_pending() = 0;
  virtual Conversation& get_conversation() = 0;
  virtual OpenAIMessage& get_openai_message() = 0;

protected:
  // Ends every request at once: no answer reaches the view and no callback runs after.
  void cancel_requests();

  // The view as the transfers' workers see it: cleared under the lock when the view goes, so that
  // a worker never calls into a view being destroyed.
  struct Target {
    std::mutex lock;
    IAssistantable* view = nullptr;
  };
  // Cancelled when the view goes: main-loop work for it returns at once.
  const Glib::RefPtr<Gio::Cancellable>& get_closing() const { return m_closing; }

private:
  void post(const setting::LanguageProvider& provider, const std::string& url, std::string body,
            Callback<void> callback);

  std::shared_ptr<Target> m_target;
  Glib::RefPtr<Gio::Cancellable> m_closing;
  std::vector<std::shared_ptr<RequestStream>> m_requests;
};

}  // namespace orvandel::interface::assistant
