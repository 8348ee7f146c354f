#pragma once

// The payment kinds of a payment method (VIRNO_PDV.FORMA_PAGAMENTO.TIPO_PAGAMENTO) as the
// catalogue's windows know them: their stored values, their captions in the order the detail
// window offers them, and which of them a new record may take. The browse and detail windows'
// rules name kinds through this header only.
#include <array>
#include <cstdint>
#include <string_view>

namespace virno::payment {

// The stored values; there is no kind 5.
enum class TipoPagamento : std::int64_t {
    Dinheiro = 1,
    Cheque = 2,
    Cartao = 3,
    Outros = 4,
    Duplicata = 6,
    Voucher = 7,
    Ticket = 8,
    Pix = 9,
    Boleto = 10,
    APrazo = 11,
};

constexpr std::int64_t Valor(TipoPagamento tipo) {
    return static_cast<std::int64_t>(tipo);
}

struct ItemTipoPagamento {
    TipoPagamento tipo;
    std::string_view legenda;
    bool escolhidoEmNovo;  // whether a new record may take it
};

// The detail window's radio group, item by item.
inline constexpr std::array<ItemTipoPagamento, 10> kTiposPagamento{{
    {TipoPagamento::Dinheiro, "Dinheiro", false},
    {TipoPagamento::Outros, "Outros", true},
    {TipoPagamento::Cheque, "Cheque", false},
    {TipoPagamento::Voucher, "Voucher", true},
    {TipoPagamento::Duplicata, "Duplicata", false},
    {TipoPagamento::Pix, "PIX", true},
    {TipoPagamento::Ticket, "Ticket", true},
    {TipoPagamento::Boleto, "Boleto", true},
    {TipoPagamento::Cartao, "Cartão", true},
    {TipoPagamento::APrazo, "A Prazo", true},
}};

// Kinds of which the catalogue holds at most one row, with a SEFAZ code not below 5.
constexpr bool TipoDeUmaSoForma(std::int64_t tipo) {
    return tipo == Valor(TipoPagamento::Voucher) || tipo == Valor(TipoPagamento::Ticket);
}

// Codes up to this one are the system's standard records: their description and kind are fixed
// and they cannot be deleted.
inline constexpr std::int64_t kUltimoCodigoPadrao = 6;

}  // namespace virno::payment
