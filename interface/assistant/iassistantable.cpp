/*
 * Sends questions to an AI provider and brings the answers back to the view that implements the
 * interface. chat_async and completion_async find the provider, build the body and go through post
 * to request_stream_async, which keeps the running request in m_requests. Answer text reaches
 * response_handler through the shared Target, whose lock guards the pointer to the view, while
 * work that ends later asks m_closing whether the view is still there. cancel_requests cuts both
 * ties. Definitions of database objects are built apart from this, on the connection's worker, as
 * text a question can carry.
 */
#include "interface/assistant/iassistantable.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "interface/assistant/open_ai_message.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/log/log_level.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/json_guard.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::assistant {

namespace {

using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;
using vossa::helpers::StringHelper;

// Calls back from the main loop, unless the view has gone by then.
void complete_later(const Glib::RefPtr<Gio::Cancellable>& closing, IAssistantable::Callback<void> callback) {
  if (!callback) return;
  vossa::foundation::invoke_on_main_loop([closing, callback] {
    // The token is held by value, so it can be asked even after the view is destroyed.
    if (!closing->is_cancelled()) callback(std::make_shared<AsyncResult<void>>());
  });
}

}  // namespace

// Requests share ownership of the Target, so its lock outlives this object; only the view pointer
// inside is cleared.
IAssistantable::IAssistantable() : m_target(std::make_shared<Target>()), m_closing(Gio::Cancellable::create()) {
  m_target->view = this;
}

// The derived part is already gone here, so a class whose response_handler uses its own members
// must call cancel_requests in its own destructor. A second call finds an empty list and does no
// harm.
IAssistantable::~IAssistantable() { cancel_requests(); }

void IAssistantable::cancel_requests() {
  {
    // Waits for a chunk that is being handled; once the pointer is null, no worker can enter the
    // view again.
    std::lock_guard guard(m_target->lock);
    m_target->view = nullptr;
  }
  // Must come before the loop: a completion that follows from a cancelled request then returns
  // early and doesn't erase from m_requests while it is walked.
  m_closing->cancel();
  for (const auto& request : m_requests) request->cancel();
  m_requests.clear();
}

// Leaves the view attached and the list as it is, so a stopped request's completion can still take
// its own entry off and call back.
void IAssistantable::stop_requests() {
  for (const auto& request : m_requests) request->cancel();
}

Glib::RefPtr<Gio::MenuModel> IAssistantable::assistant_section() {
  // Built on the first call and shared by all views, so the labels keep the language in use at
  // that moment. N_ only marks the texts for translation; the lambda translates them.
  static const Glib::RefPtr<Gio::MenuModel> holder = [] {
    auto menu = Gio::Menu::create();
    auto section = [&menu](const char* label1, const char* action1, const char* label2, const char* action2) {
      auto items = Gio::Menu::create();
      items->append(_(label1), action1);
      items->append(_(label2), action2);
      menu->append_section(items);
    };
    section(N_("Fix code"), "query.fixcode", N_("Diagnose"), "query.diagnose");
    section(N_("Text to SQL"), "query.text2sql", N_("Translate"), "query.translate");
    section(N_("Beautify"), "query.format", N_("Minify"), "query.compact");
    section(N_("Generate code..."), "query.generate", N_("New chat with selection"), "query.session");
    auto made = Gio::Menu::create();
    made->append_submenu(_("AI actions"), menu);
    return made;
  }();
  return holder;
}

// Forgets the history only; requests under way go on.
void IAssistantable::session() { get_conversation().clear(); }

// An empty or unknown name falls back to the default provider. `provider` is reset first, so
// callers can test it for null to learn that nothing was found. An API URL ending in "/v1" and the
// endpoint "completions" give an address ending in "/v1/completions".
std::string IAssistantable::make_url(const std::string& endpoint, const std::string& provider_name,
                                     std::shared_ptr<setting::LanguageProvider>* provider) {
  if (provider) provider->reset();
  auto setting = get_setting();
  if (!setting) return "";
  std::shared_ptr<setting::LanguageProvider> found;
  if (!provider_name.empty()) found = setting->get_provider(provider_name);
  if (!found) found = setting->get_provider(setting->get_default_provider());
  if (!found) return "";
  if (provider) *provider = found;
  return found->get_api_url() + "/" + endpoint;
}

std::vector<std::string> IAssistantable::request_headers(const setting::LanguageProvider& provider) {
  std::vector<std::string> headers{"Accept: application/json", "Content-Type: application/json"};
  // Without a key the header is left out altogether, not sent with an empty token.
  if (!provider.get_api_key().empty()) headers.push_back("Authorization: Bearer " + provider.get_api_key());
  return headers;
}

// The headers are built now, so a key changed later counts from the next request on.
void IAssistantable::post(const setting::LanguageProvider& provider, const std::string& url, std::string body,
                          Callback<void> callback) {
  StreamRequest request;
  request.url = url;
  request.headers = request_headers(provider);
  request.body = std::move(body);
  request.timeout_seconds = provider.get_timeout_in_seconds();
  request.ca_file = provider.get_ca_file();
  request_stream_async(std::move(request), std::move(callback));
}

void IAssistantable::chat_async(const std::string& provider, const std::string& model, const std::string& prompt,
                                const std::string& dbschema, const std::string& introduction, bool stream,
                                Callback<void> callback) {
  std::shared_ptr<setting::LanguageProvider> found;
  const std::string url = make_url("chat/completions", provider, &found);
  // With no provider nothing is sent and the history stays unchanged, but the callback still
  // comes, so a waiting caller can go on.
  if (!found) {
    complete_later(m_closing, std::move(callback));
    return;
  }
  // The body repeats the history before the question joins it.
  std::string body = get_openai_message().build_chat(provider, model, prompt, dbschema, introduction, stream);
  // Schema and introduction become user entries of their own ahead of the prompt, so later
  // questions repeat them too. They are recorded before the request starts, and a failure doesn't
  // take them back here.
  auto& conversation = get_conversation();
  if (!dbschema.empty()) conversation.push_back(TalkAction::create("user", dbschema, ""));
  if (!introduction.empty()) conversation.push_back(TalkAction::create("user", introduction, ""));
  conversation.push_back(TalkAction::create("user", prompt, ""));
  post(*found, url, std::move(body), std::move(callback));
}

void IAssistantable::chat_finish(const Result<void>& result) {
  // get() throws the request's failure, which is how the caller learns of it; a null result passes
  // as success.
  if (result) result->get();
}

// Stands alone: unlike chat_async, it adds nothing to the conversation.
void IAssistantable::completion_async(const std::string& provider, const std::string& model, const std::string& prompt,
                                      const std::string& dbschema, const std::string& introduction, bool stream,
                                      Callback<void> callback) {
  std::shared_ptr<setting::LanguageProvider> found;
  const std::string url = make_url("completions", provider, &found);
  if (!found) {
    complete_later(m_closing, std::move(callback));
    return;
  }
  post(*found, url, get_openai_message().build_completion(provider, model, prompt, "", dbschema, introduction, stream),
       std::move(callback));
}

void IAssistantable::completion_finish(const Result<void>& result) {
  if (result) result->get();
}

void IAssistantable::request_stream_async(StreamRequest request, Callback<void> callback) {
  auto target = m_target;
  // The completion needs to know its own stream, but is made before start returns it, so the
  // address is passed in a shared box filled afterwards. The completion has to run after this
  // function has returned, or its entry would stay in the list.
  auto key = std::make_shared<RequestStream*>(nullptr);
  auto stream = RequestStream::start(
      std::move(request),
      [target](const std::string& chunk) {
        // Held for the whole handler, so the view can't be detached halfway. The handler must
        // therefore not wait for the thread that runs cancel_requests.
        std::lock_guard guard(target->lock);
        if (target->view) target->view->response_handler(chunk);
      },
      [this, closing = m_closing, key, callback = std::move(callback)](const Result<void>& result) {
        // A view that went has cancelled its requests and hears nothing of them.
        if (closing->is_cancelled()) return;
        // Comparing addresses is enough: the list shares ownership of the stream, so its address
        // can't be reused while the entry stands.
        std::erase_if(m_requests, [&key](const auto& request) { return request.get() == *key; });
        if (callback) callback(result);
      });
  *key = stream.get();
  m_requests.push_back(stream);
}

void IAssistantable::request_stream_finish(const Result<void>& result) {
  if (result) result->get();
}

// Takes the first block fenced as sql; without one the whole text counts as SQL, and an unclosed
// block runs to the end. For "Try:", a line break and a fenced SELECT 1 on its own line, open is
// 5, start 11 and close 21; the ten characters between are stripped to "SELECT 1".
std::string IAssistantable::extract_sql(const std::string& content) {
  static constexpr std::string_view FENCE = "```sql";
  const auto open = content.find(FENCE);
  if (open == std::string::npos) return StringHelper::strip(content);
  const auto start = open + FENCE.size();
  const auto close = content.find("```", start);
  return StringHelper::strip(content.substr(start, close == std::string::npos ? std::string::npos : close - start));
}

// Handles an answer that comes whole: it is parsed on the calling thread, and only the two strings
// go on to the main loop.
void IAssistantable::response_handler(const std::string& response_chunk) {
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  std::string role, content;
  bool found = false;
  if (!vossa::helpers::JsonGuard::load_data(parser, response_chunk, _("The answer"), &error)) {
    LoggingService::warning(nullptr, "Invalid JSON response received: %s\n%s\n----------------", error->message,
                            response_chunk.c_str());
    g_error_free(error);
  } else {
    // Each step down checks the kind of node first, since the answer may be valid JSON of another
    // shape; any mismatch ends as a null message.
    JsonNode* root = json_parser_get_root(parser);
    JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonNode* choices = object ? json_object_get_member(object, "choices") : nullptr;
    JsonArray* array = choices && JSON_NODE_HOLDS_ARRAY(choices) ? json_node_get_array(choices) : nullptr;
    JsonNode* first = array && json_array_get_length(array) > 0 ? json_array_get_element(array, 0) : nullptr;
    JsonObject* choice = first && JSON_NODE_HOLDS_OBJECT(first) ? json_node_get_object(first) : nullptr;
    JsonNode* message = choice ? json_object_get_member(choice, "message") : nullptr;
    if (message && JSON_NODE_HOLDS_OBJECT(message)) {
      JsonObject* m = json_node_get_object(message);
      role = json_object_has_member(m, "role") ? json_object_get_string_member_with_default(m, "role", "assistant")
                                               : "assistant";
      content = json_object_get_string_member_with_default(m, "content", "");
      found = true;
    } else {
      g_critical("%s: the answer holds no message", G_STRFUNC);
    }
  }
  // The nodes die with the parser; role and content are copies by now.
  g_object_unref(parser);
  if (!found) return;
  // Widgets change on the main loop, in the order the answers came.
  vossa::foundation::invoke_on_main_loop([this, closing = m_closing, role, content] {
    // `this` may be gone when the main loop gets here, so the token is asked before any member is
    // used.
    if (closing->is_cancelled()) return;
    get_host_editor().update_selection(extract_sql(content));
    get_host_message().append_text(vossa::contracts::log::LogLevel::PLAIN, role);
    get_host_message().append_text(vossa::contracts::log::LogLevel::PLAIN, content);
  });
}

// Returns the definitions separated by blank lines. Without a connection, adapter or builder the
// text is empty and `failure` stays untouched.
std::string IAssistantable::build_attach_schema(const Connection& connection, const Objects& attach_objects,
                                                std::string& failure) {
  auto adapter = connection ? connection->adapter() : nullptr;
  auto builder = connection ? connection->builder() : nullptr;
  std::string text;
  if (!adapter || !builder) return text;
  auto add = [&](model::meta::MetaObject& object) {
    text += builder->build_create(object, true);
    text += "\n\n";
  };
  for (const auto& object : attach_objects) {
    if (!object) continue;
    try {
      adapter->fill_meta_object(*object, true, false);
    } catch (const Glib::Error& error) {
      // The first object that can't be filled ends the work; the definitions built before it are
      // still returned.
      failure = error.what();
      return text;
    }
    add(*object);
    // A schema brings its tables and views along. They aren't filled one by one, so filling the
    // schema must have loaded what their definitions need.
    if (auto schema = std::dynamic_pointer_cast<model::meta::MetaSchema>(object)) {
      for (const auto& table : schema->get_tables()) add(*table);
      for (const auto& view : schema->get_views()) add(*view);
      for (const auto& view : schema->get_miews()) add(*view);
    }
  }
  // Drops the separator after the last definition: "A;" and "B;" make 8 characters with their line
  // breaks, cut to 6.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

void IAssistantable::build_attach_schema_async(const Objects& attach_objects, Callback<std::string> callback) {
  auto connection = get_connection();
  // Nothing to attach still yields a result, an empty text, so callers need no path of their own
  // for it.
  if (!connection || attach_objects.empty()) {
    vossa::foundation::invoke_on_main_loop(
        [callback] { callback(std::make_shared<AsyncResult<std::string>>(std::string())); });
    return;
  }
  using Outcome = std::pair<std::string, std::string>;
  // The worker has its own copy of the list, but the objects in it are shared, so filling them
  // changes what other holders see.
  connection->run_async<Outcome>(
      [connection, attach_objects]() -> Outcome {
        Outcome outcome;
        outcome.first = build_attach_schema(connection, attach_objects, outcome.second);
        return outcome;
      },
      [callback](const std::shared_ptr<AsyncResult<Outcome>>& result) {
        Outcome outcome;
        // get() throws if the work itself failed; that reason joins the one from
        // build_attach_schema in `second`, so a single message box serves both.
        try {
          outcome = result->get();
        } catch (const std::exception& error) {
          outcome.second = error.what();
        }
        if (!outcome.second.empty())
          dialogs::MessageBox::error(nullptr, _("Failed to attach entity schema"), outcome.second);
        // Runs after a failure too, with the partial or empty text and no error, so the callback
        // can't tell a failure from the result.
        callback(std::make_shared<AsyncResult<std::string>>(outcome.first));
      },
      m_closing);
}

}  // namespace orvandel::interface::assistant
