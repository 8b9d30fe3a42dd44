/*
 * Defines the GObject behind a completion row and the C++ functions that create and read it. The
 * strings sit in one array in the order of the property ids, followed by the insert text, so the
 * enum, the name table and the create function must change together. GObject properties give read
 * access to the displayed strings, while the insert text and the identifier flag are reached only
 * through the C++ accessors.
 */
#include "interface/intellisense/proposal.hpp"

#include <new>

#include <gtksourceview/gtksource.h>

// GObject allocates the instance as raw memory and runs no C++ constructors, so the strings are
// held through a pointer that init fills and finalize deletes.
struct _OrvandelProposal {
  GObject parent_instance;
  std::string* fields;  // icon, schema, name, type-name, detail, comment, insert
  bool identifier;
};

struct OrvandelProposalClass {
  GObjectClass parent_class;
};

namespace {

// Property ids start at 1, since GObject reserves 0. An id is therefore one more than the index of
// its field: PROP_NAME is 3 and reads fields[2].
enum { PROP_0, PROP_ICON, PROP_SCHEMA, PROP_NAME, PROP_TYPE_NAME, PROP_DETAIL, PROP_COMMENT, N_PROPS };
// Six strings with a property plus the insert text, which has none.
constexpr int N_FIELDS = 7;

// Overrides nothing, so the interface's defaults apply.
void orvandel_proposal_iface_init(GtkSourceCompletionProposalInterface*) {}

}  // namespace

// The macro declares the init and class_init functions that must follow under these exact names,
// and defines the get_type function and the parent class pointer used in finalize.
G_DEFINE_TYPE_WITH_CODE(OrvandelProposal, orvandel_proposal, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_SOURCE_TYPE_COMPLETION_PROPOSAL, orvandel_proposal_iface_init))

static void orvandel_proposal_init(OrvandelProposal* self) {
  self->fields = new std::string[N_FIELDS];
  self->identifier = false;
}

// The strings go first and the parent's finalize comes last, as it ends the life of the instance.
static void orvandel_proposal_finalize(GObject* object) {
  delete[] reinterpret_cast<OrvandelProposal*>(object)->fields;
  G_OBJECT_CLASS(orvandel_proposal_parent_class)->finalize(object);
}

static void orvandel_proposal_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  auto* self = reinterpret_cast<OrvandelProposal*>(object);
  if (id == 0 || id >= N_PROPS) {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    return;
  }
  // The value receives its own copy, so it stays valid after the proposal is gone.
  g_value_set_string(value, self->fields[id - 1].c_str());
}

static void orvandel_proposal_class_init(OrvandelProposalClass* klass) {
  auto* object_class = G_OBJECT_CLASS(klass);
  object_class->finalize = orvandel_proposal_finalize;
  object_class->get_property = orvandel_proposal_get_property;
  // Indexed by property id, hence the null in slot 0, which the loop skips. The array is local,
  // but its literals live for the whole program, which G_PARAM_STATIC_STRINGS requires. The
  // properties are read-only, so no setter is installed.
  const char* names[] = {nullptr, "icon", "schema", "name", "type-name", "detail", "comment"};
  for (int id = PROP_ICON; id < N_PROPS; ++id)
    g_object_class_install_property(
        object_class, id,
        g_param_spec_string(names[id], names[id], names[id], "",
                            static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
}

namespace orvandel::interface::intellisense {

GType Proposal::get_type() { return orvandel_proposal_get_type(); }

OrvandelProposal* Proposal::create(const std::string& icon, const std::string& schema, const std::string& name,
                                   const std::string& type_markup, const std::string& detail_markup,
                                   const std::string& comment_markup, const std::string& insert) {
  // Construction runs the init function, so the string array exists before it is filled below. The
  // caller owns the returned reference.
  auto* proposal = static_cast<OrvandelProposal*>(g_object_new(orvandel_proposal_get_type(), nullptr));
  std::string* f = proposal->fields;
  f[0] = icon;
  f[1] = schema;
  f[2] = name;
  f[3] = type_markup;
  f[4] = detail_markup;
  f[5] = comment_markup;
  // The fallback is resolved once here, so get_insert needs no check of its own.
  f[6] = insert.empty() ? name : insert;
  return proposal;
}

// These accessors return references into the proposal, valid only while the caller keeps it alive.
// They check neither for null nor for the type.
const std::string& Proposal::get_icon(OrvandelProposal* proposal) { return proposal->fields[0]; }
const std::string& Proposal::get_schema(OrvandelProposal* proposal) { return proposal->fields[1]; }
const std::string& Proposal::get_name(OrvandelProposal* proposal) { return proposal->fields[2]; }
const std::string& Proposal::get_type_name(OrvandelProposal* proposal) { return proposal->fields[3]; }
const std::string& Proposal::get_detail(OrvandelProposal* proposal) { return proposal->fields[4]; }
const std::string& Proposal::get_comment(OrvandelProposal* proposal) { return proposal->fields[5]; }
const std::string& Proposal::get_insert(OrvandelProposal* proposal) { return proposal->fields[6]; }
// False from init until set_identifier is called; create does not set it.
bool Proposal::is_identifier(OrvandelProposal* proposal) { return proposal->identifier; }
void Proposal::set_identifier(OrvandelProposal* proposal, bool identifier) { proposal->identifier = identifier; }

}  // namespace orvandel::interface::intellisense
