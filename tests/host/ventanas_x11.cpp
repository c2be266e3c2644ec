#include "tests/host/ventanas_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace prueba {

namespace {

Display* D(void* d) {
  return static_cast<Display*>(d);
}

uint8_t Canal(unsigned long pixel, unsigned long mascara) {
  int desplazamiento = 0;
  while (mascara != 0 && (mascara & 1) == 0) {
    mascara >>= 1;
    ++desplazamiento;
  }
  return static_cast<uint8_t>((pixel >> desplazamiento) & mascara);
}

}  // namespace

Conexion::Conexion(const std::string& pantalla) : d_(XOpenDisplay(pantalla.c_str())) {}

Conexion::~Conexion() {
  if (d_ != nullptr) XCloseDisplay(D(d_));
}

Ventana Conexion::Buscar(const std::string& titulo) {
  Window raiz = 0, padre = 0, *hijos = nullptr;
  unsigned int n = 0;
  Ventana hallada = 0;
  if (XQueryTree(D(d_), DefaultRootWindow(D(d_)), &raiz, &padre, &hijos, &n) == 0) return 0;
  for (unsigned int i = 0; i < n && hallada == 0; ++i) {
    char* nombre = nullptr;
    if (XFetchName(D(d_), hijos[i], &nombre) != 0 && nombre != nullptr) {
      if (titulo == nombre) hallada = hijos[i];
      XFree(nombre);
    }
  }
  if (hijos != nullptr) XFree(hijos);
  return hallada;
}

std::optional<Imagen> Conexion::Captura(Ventana v) {
  XWindowAttributes at{};
  if (XGetWindowAttributes(D(d_), v, &at) == 0 || at.map_state != IsViewable) return std::nullopt;
  XImage* x = XGetImage(D(d_), v, 0, 0, static_cast<unsigned>(at.width), static_cast<unsigned>(at.height),
                        AllPlanes, ZPixmap);
  if (x == nullptr) return std::nullopt;
  Imagen img;
  img.ancho = at.width;
  img.alto = at.height;
  img.rgb.resize(static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto) * 3);
  size_t i = 0;
  for (int y = 0; y < img.alto; ++y)
    for (int c = 0; c < img.ancho; ++c) {
      const unsigned long p = XGetPixel(x, c, y);
      img.rgb[i++] = Canal(p, x->red_mask);
      img.rgb[i++] = Canal(p, x->green_mask);
      img.rgb[i++] = Canal(p, x->blue_mask);
    }
  XDestroyImage(x);
  return img;
}

void Conexion::PedirCierre(Ventana v) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = v;
  e.xclient.message_type = XInternAtom(D(d_), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(D(d_), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(D(d_), v, False, NoEventMask, &e);
  XFlush(D(d_));
}

}  // namespace prueba
