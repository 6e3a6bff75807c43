/*
 * Announces program launches over X11 by way of a GIO launch context subclass. NewContext makes
 * the context and gives it a display; GIO then calls StartupId at a launch, which broadcasts a
 * "new:" message and returns the id, and LaunchFailed if the launch fails, which broadcasts
 * "remove:" for the same id. Both send through Broadcast, and both do nothing when the context has
 * no display.
 */
#include "platform/StartupNotice.h"

#include <QtGui/qguiapplication_platform.h>
#include <gio/gdesktopappinfo.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::StartupNotice {

namespace {

// A value of a message, quoted as the protocol quotes it.
QByteArray Quoted(const QString& value) {
  QByteArray out = value.toUtf8();
  // Backslashes are doubled first; the other way round, those put before the quotes would be
  // doubled too. A value a"b comes out as "a\"b".
  out.replace('\\', "\\\\").replace('"', "\\\"");
  return '"' + out + '"';
}

// Waits for the server's answer, and creates the atom if the server does not have it yet. A failed
// request gives XCB_ATOM_NONE, on which Broadcast sends nothing.
xcb_atom_t Atom(xcb_connection_t* display, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(display, xcb_intern_atom(display, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

// A message goes to the root window in pieces of 20 bytes, the first of its own type, from a window of
// the sender's that nobody sees.
void Broadcast(xcb_connection_t* display, const QByteArray& message) {
  const xcb_setup_t* setup = xcb_get_setup(display);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (!screen) return;
  const xcb_atom_t begin = Atom(display, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(display, "_NET_STARTUP_INFO");
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
  const xcb_window_t sender = xcb_generate_id(display);
  const uint32_t overrideRedirect = 1;
  // The window is never mapped; its id marks which pieces belong to one message, so each broadcast
  // makes its own.
  xcb_create_window(display, XCB_COPY_FROM_PARENT, sender, screen->root, -100, -100, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  // The closing zero byte is sent too, as it tells the receiver that the message is complete. A
  // message of 45 bytes becomes 46 and goes out in pieces of 20, 20 and 6, the rest of the last
  // one being zeros.
  const QByteArray whole = message + '\0';
  for (qsizetype at = 0; at < whole.size(); at += 20) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = sender;
    event.type = at == 0 ? begin : more;
    std::memcpy(event.data.data8, whole.constData() + at, std::min<qsizetype>(20, whole.size() - at));
    xcb_send_event(display, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
  xcb_destroy_window(display, sender);
  // Without the flush the requests could wait in the connection's output buffer. The server
  // handles them in order, so the window goes only after the last piece is sent.
  xcb_flush(display);
}

// The parent must stay the first member: GObject uses one pointer for both types.
struct Context {
  GAppLaunchContext parent;
  xcb_connection_t* display;
};
struct ContextClass {
  GAppLaunchContextClass parent;
};

GType ContextType();

Context* Self(GAppLaunchContext* context) {
  return G_TYPE_CHECK_INSTANCE_CAST(context, ContextType(), Context);
}

// GIO takes over the returned string and frees it, hence the g_strdup; null means the launch has
// no id.
char* StartupId(GAppLaunchContext* context, GAppInfo* info, GList*) {
  xcb_connection_t* display = Self(context)->display;
  if (!display) return nullptr;
  // Shared by all contexts, and atomic because they may launch on different threads; with the
  // process id it keeps the ids apart.
  static std::atomic<int> serial{0};
  const QString program = QFileInfo(QString::fromUtf8(g_app_info_get_executable(info))).fileName();
  // The time of the user's click is not known here: none, as the protocol allows.
  const QByteArray id = QStringLiteral("quavero-%1-%2-%3_TIME0").arg(::getpid()).arg(program).arg(++serial).toUtf8();
  const QString name = QString::fromUtf8(g_app_info_get_display_name(info));
  QByteArray message = "new: ID=" + Quoted(QString::fromUtf8(id)) + " NAME=" + Quoted(name) +
                       " SCREEN=\"0\" BIN=" + Quoted(program) + " DESCRIPTION=" + Quoted(name);
  if (G_IS_DESKTOP_APP_INFO(info)) {
    if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)))
      message += " APPLICATION_ID=" + Quoted(QFileInfo(QString::fromUtf8(file)).fileName());
  }
  // Only a themed icon has names to send, and its first is taken; for other icons the field is
  // left out.
  if (GIcon* icon = g_app_info_get_icon(info); icon && G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    if (names && names[0]) message += " ICON=" + Quoted(QString::fromUtf8(names[0]));
  }
  Broadcast(display, message);
  return g_strdup(id.constData());
}

// A launch that failed ends its notice at once.
void LaunchFailed(GAppLaunchContext* context, const char* id) {
  if (xcb_connection_t* display = Self(context)->display)
    Broadcast(display, "remove: ID=" + Quoted(QString::fromUtf8(id)));
}

void ClassInit(gpointer klass, gpointer) {
  auto* launch = static_cast<GAppLaunchContextClass*>(klass);
  launch->get_startup_notify_id = StartupId;
  launch->launch_failed = LaunchFailed;
}

GType ContextType() {
  // A type name can be registered only once in a process; the static sees to that even when
  // threads arrive here together.
  static const GType type = g_type_register_static_simple(
      G_TYPE_APP_LAUNCH_CONTEXT, "QuaveroLaunchContext", sizeof(ContextClass), ClassInit, sizeof(Context),
      [](GTypeInstance* instance, gpointer) { reinterpret_cast<Context*>(instance)->display = nullptr; },
      GTypeFlags(0));
  return type;
}

}  // namespace

// Null as well when the application object is missing or is not a QGuiApplication.
xcb_connection_t* Display() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

GAppLaunchContext* NewContext(xcb_connection_t* display) {
  auto* context = static_cast<GAppLaunchContext*>(g_object_new(ContextType(), nullptr));
  Self(context)->display = display;
  // These calls change the environment the launched programs get, not this process's own.
  g_app_launch_context_unsetenv(context, "DESKTOP_STARTUP_ID");
  g_app_launch_context_unsetenv(context, "XDG_ACTIVATION_TOKEN");
  return context;
}

}  // namespace platform::StartupNotice
