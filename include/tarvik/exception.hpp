// tarvik/exception.hpp: the throw wrapper of the collection.
//
// throw_exception / TARVIK_THROW_EXCEPTION   throw an E as wrapexcept<E>
// tarvik::exception                          throw site and attached values
// exception_detail::clone_base               polymorphic copy and rethrow
// error_info<Tag, T>                         values attached to an exception
#ifndef TARVIK_EXCEPTION_HPP
#define TARVIK_EXCEPTION_HPP

#include <tarvik/exception/clone_base.hpp>
#include <tarvik/exception/error_info.hpp>
#include <tarvik/exception/exception.hpp>
#include <tarvik/exception/throw_exception.hpp>

#endif  // TARVIK_EXCEPTION_HPP
