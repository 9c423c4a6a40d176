// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frames.h"
#include "registers.h"

#include <cstdint>

namespace core {

// How the receive handler decodes the next block (the tool state's RecKind).
enum class ReplyKind : std::int16_t {
    None = 0,           // before any command
    Measurement = 1,    // measurement values into the value boxes
    Parameter = 2,      // one parameter value into the box at ParamIndex
    ParameterWrite = 3, // shown only
    Address = 5,        // the device address into txtSetID(0) and txtStationID
};

// The requests the tool sends: the five of the sensor's own commands, and
// any other request of the standard functions (or a frame typed by hand).
enum class RequestKind : std::uint8_t {
    MeasurementRead, // ADDR FN 00 START 00 COUNT
    ParameterRead,   // ADDR FN 00 START+kFirstParameterRegister+i 00 01
    ParameterWrite,  // ADDR 06 0A 04+i VH VL
    AddressChange,   // ADDR 06 0B 00 00 NEW
    AddressQuery,    // FA 25 02 00 00 01
    Register,        // ADDR FN ...: the reply's length from the function (modbus.h)
};

// Who sends the device's reply.
enum class ReplySender : std::uint8_t {
    Addressed,  // the station in byte 0 of the request
    NewAddress, // the station the request moves the device to (byte 5)
};

// What the tool records for a request and what the device really answers.
// The two differ on purpose for some requests: the tool waits for fewer
// bytes than the device sends (the parameter write, the address query).
struct RequestInfo {
    RequestKind kind;
    ReplyKind replyKind; // RecKind recorded by the send sequence
    // RecLength recorded by the send sequence; 0 means "from the register
    // count": 2 x byte 5 + 5.
    std::int16_t recLength;
    // Receive threshold armed by the send sequence; 0 means "RecLength".
    int threshold;
    // Length of the device's reply; 0 means 2 x byte 5 + 5 (address, function,
    // byte count, 2n data bytes, CRC), -1 that the request's function gives it
    // (core::replyLengthOf).
    int replyLength;
    ReplySender sender;
};

// A device's exception reply: address, function | 0x80, code, CRC.
inline constexpr int kExceptionReplyLength = 5;

const RequestInfo& requestInfo(RequestKind kind);

// The values of a request's table row worked out for one frame (the
// request's bytes, with or without its CRC).
std::int16_t recLengthFor(RequestKind kind, const Frame& frame);
int thresholdFor(RequestKind kind, const Frame& frame);
// 0 where the reply's length is not known from the request (a request of
// another function than the standard ones): the reply is what arrives up to
// a silence.
int replyLengthFor(RequestKind kind, QByteArrayView request);
std::uint8_t replySenderFor(RequestKind kind, QByteArrayView request);

} // namespace core
