// The application's own header of this name: a library header must never reach it.
#error "an application header (runtime/errors.h) was picked in place of Calcora's"
