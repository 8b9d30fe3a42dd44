find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Core (no GTK)
pkg_check_modules(GLIBMM REQUIRED IMPORTED_TARGET glibmm-2.68 giomm-2.68 sigc++-3.0)
pkg_check_modules(JSONGLIB REQUIRED IMPORTED_TARGET json-glib-1.0)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBXML REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(UCHARDET REQUIRED IMPORTED_TARGET uchardet)
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
# The loopback AI service of the tests speaks TLS too.
pkg_check_modules(SSL REQUIRED IMPORTED_TARGET libssl)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)

# GUI
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-4.0)
pkg_check_modules(ADWAITA REQUIRED IMPORTED_TARGET libadwaita-1)
pkg_check_modules(PANEL REQUIRED IMPORTED_TARGET libpanel-1)
pkg_check_modules(SOURCEVIEW REQUIRED IMPORTED_TARGET gtksourceview-5)
pkg_check_modules(SHUMATE REQUIRED IMPORTED_TARGET shumate-1.0)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(EDITORCONFIG REQUIRED IMPORTED_TARGET editorconfig)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo gdk-pixbuf-2.0)
# The file descriptor under a file's output stream (dumps start writing it out early).
pkg_check_modules(GIOUNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)

find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
find_package(GTest REQUIRED)
