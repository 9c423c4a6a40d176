// SPDX-License-Identifier: GPL-3.0-or-later
// A Modbus TCP server on libmodbus with the sensor's register map, for the
// tests of the line over TCP.
//
//   modbustcpserver [--port N] [--wrong-tid-first] [--units LIST --gateway-exception HEX]
//                   [--general]
//
// Listens on 127.0.0.1 (port 0: one the system picks) and prints "port N" on
// standard output once it listens, then "unit U function F" for each request.
// Registers 0..6 (holding and input alike) hold 1234, 2530, 4560, 320, 10000,
// 1, 1; a write to 0x0A04..0x0A06 sets register 4..6, as the sensor does. A
// range past register 6 gets the exception 02. With --wrong-tid-first the
// first request is answered twice: with a transaction id it never had, then
// with its own. With --units (a comma list of unit ids) it plays a gateway in
// front of those stations only: a request to any other unit is answered at
// once with the exception of --gateway-exception (0B, the target device
// failed to respond; 0A, no path to it).
//
// With --general it is a general slave besides: input registers up to
// 0x0A06 as well, 100 coils and 100 discrete inputs, reads anywhere within
// them (past them libmodbus answers 02 itself), and what is written to the
// holding registers or the coils shows in the input registers and the
// discrete inputs, so that a test can put known values behind every read
// function.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

constexpr int kRegisters = 7;
constexpr int kParameterBase = 0x0A04;
constexpr int kHeader = 7; // MBAP header: the function code follows it
constexpr int kBits = 100; // coils and discrete inputs of --general

int reg16(const uint8_t* p) {
    return (p[0] << 8) | p[1];
}

int main(int argc, char** argv) {
    int port = 0;
    bool wrongTidFirst = false;
    bool gateway = false;
    bool present[256] = {};
    int gatewayException = MODBUS_EXCEPTION_GATEWAY_TARGET;
    bool general = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--wrong-tid-first") == 0) {
            wrongTidFirst = true;
        } else if (strcmp(argv[i], "--units") == 0 && i + 1 < argc) {
            gateway = true;
            for (char* unit = strtok(argv[++i], ","); unit; unit = strtok(nullptr, ","))
                present[atoi(unit) & 0xFF] = true;
        } else if (strcmp(argv[i], "--gateway-exception") == 0 && i + 1 < argc) {
            gatewayException = static_cast<int>(strtol(argv[++i], nullptr, 16));
        } else if (strcmp(argv[i], "--general") == 0) {
            general = true;
        } else {
            fprintf(stderr,
                    "usage: %s [--port N] [--wrong-tid-first] [--units LIST "
                    "--gateway-exception HEX] [--general]\n",
                    argv[0]);
            return 2;
        }
    }
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    // Holding registers up to the parameters' write addresses; reads past
    // register 6 are refused below.
    const int holding = kParameterBase + 3;
    modbus_mapping_t* map = general ? modbus_mapping_new(kBits, kBits, holding, holding)
                                    : modbus_mapping_new(0, 0, holding, kRegisters);
    if (!ctx || !map) {
        fprintf(stderr, "modbustcpserver: %s\n", modbus_strerror(errno));
        return 1;
    }
    const uint16_t values[kRegisters] = {1234, 2530, 4560, 320, 10000, 1, 1};
    memcpy(map->tab_registers, values, sizeof values);
    memcpy(map->tab_input_registers, values, sizeof values);

    const int listener = modbus_tcp_listen(ctx, 1);
    if (listener < 0) {
        fprintf(stderr, "modbustcpserver: listen: %s\n", modbus_strerror(errno));
        return 1;
    }
    struct sockaddr_in bound;
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    printf("port %d\n", ntohs(bound.sin_port));
    fflush(stdout);

    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        int s = listener;
        const int client = modbus_tcp_accept(ctx, &s);
        if (client < 0)
            break;
        for (;;) {
            const int rc = modbus_receive(ctx, query);
            if (rc == 0)
                continue;
            if (rc < 0)
                break;
            const int unit = query[kHeader - 1];
            const int function = query[kHeader];
            const int address = reg16(query + kHeader + 1);
            printf("unit %d function %d\n", unit, function);
            fflush(stdout);
            if (gateway && !present[unit]) {
                modbus_reply_exception(ctx, query, static_cast<unsigned>(gatewayException));
                continue;
            }
            if (!general && (function == 3 || function == 4) &&
                (reg16(query + kHeader + 3) == 0 ||
                 address + reg16(query + kHeader + 3) > kRegisters)) {
                modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
                continue;
            }
            if (wrongTidFirst) {
                wrongTidFirst = false;
                uint8_t stray[MODBUS_TCP_MAX_ADU_LENGTH];
                memcpy(stray, query, static_cast<size_t>(rc));
                stray[0] ^= 0x55;
                modbus_reply(ctx, stray, rc, map);
            }
            modbus_reply(ctx, query, rc, map);
            if (function == 6 && address >= kParameterBase && address < kParameterBase + 3)
                map->tab_registers[address - kParameterBase + 4] = map->tab_registers[address];
            if (general) {
                memcpy(map->tab_input_registers, map->tab_registers,
                       sizeof(uint16_t) * static_cast<size_t>(holding));
                memcpy(map->tab_input_bits, map->tab_bits, kBits);
            }
        }
        close(client);
    }
    modbus_mapping_free(map);
    modbus_free(ctx);
    return 0;
}
