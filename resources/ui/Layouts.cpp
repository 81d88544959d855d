// The layouts are resources of this library; the file only gives the
// library a source of its own.
namespace tensiwin_ui {
int layoutsLinked = 1;
}
