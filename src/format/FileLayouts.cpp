/*
 * Describes the six text files as constant tables: which columns make up a line, in what order,
 * and by which rule and width each is written. Each table is built on the first call of its
 * function and lives until the program ends, so the references and the pointers in agregarLayouts
 * stay valid. Lines have no separators, so order and width alone place a field: moving, adding or
 * resizing one shifts everything after it.
 */
#include "format/FileLayouts.h"

namespace agregar::format {

// A line has 106 characters: 14 + 14 + 40 + 35 + 2 + 1. The key takes both numbers, so one cnpjcpf
// with two state registrations makes two different lines. The uf rule does not cut, so a longer
// value would push tipo_cliente to the right.
const FileLayout &layoutEmpresas()
{
    static const FileLayout layout = {
        QStringLiteral("EMPRESAS.TXT"),
        {
            { QStringLiteral("cnpjcpf"), FieldRule::ZCut, 14 },
            { QStringLiteral("inscricao_estadual"), FieldRule::IECut, 14 },
            { QStringLiteral("razao_social"), FieldRule::SCut, 40 },
            { QStringLiteral("cidade"), FieldRule::SCut, 35 },
            { QStringLiteral("uf"), FieldRule::S, 2 },
            { QStringLiteral("tipo_cliente"), FieldRule::AsIs, 1 },
        },
        { QStringLiteral("cnpjcpf"), QStringLiteral("inscricao_estadual") },
    };
    return layout;
}

// A line has 68 characters: 14 + 40 + 14. Product codes that differ only after their fourteenth
// character are written alike.
const FileLayout &layoutProdutos()
{
    static const FileLayout layout = {
        QStringLiteral("PRODFRIG.TXT"),
        {
            { QStringLiteral("codigo_produto"), FieldRule::ZCut, 14 },
            { QStringLiteral("descricao_produto"), FieldRule::SCut, 40 },
            { QStringLiteral("codigo_agregar"), FieldRule::SCut, 14 },
        },
        { QStringLiteral("codigo_produto") },
    };
    return layout;
}

// A line has 78 characters when each value fits. The 15 of valor_total is twelve digits, the point
// and two decimals; formatField does not read it for number rules, so it has to be kept in step
// with numberDigits by hand.
const FileLayout &layoutNotasEnt()
{
    static const FileLayout layout = {
        QStringLiteral("NOTASENT.TXT"),
        {
            { QStringLiteral("nrnf"), FieldRule::ZCut, 6 },
            { QStringLiteral("data_emissao"), FieldRule::Date, 8 },
            { QStringLiteral("cnpjcpf"), FieldRule::ZCut, 14 },
            { QStringLiteral("tipo_peso"), FieldRule::AsIs, 1 },
            { QStringLiteral("valor_total"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("gta"), FieldRule::SCut, 6 },
            { QStringLiteral("nrp_ini"), FieldRule::ZCut, 6 },
            { QStringLiteral("nrp_fim"), FieldRule::ZCut, 6 },
            { QStringLiteral("condenado"), FieldRule::AsIs, 1 },
            { QStringLiteral("tipo_abate"), FieldRule::AsIs, 1 },
            { QStringLiteral("inscricao_estadual"), FieldRule::IE, 14 },
        },
        { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf") },
    };
    return layout;
}

// A line has 128 characters when each value fits. The invoice number is Int6 here but ZCut in
// NOTASENT.TXT: 1234567 is written whole here, making the line one longer, and as 123456 there.
const FileLayout &layoutNotasEntFilho()
{
    static const FileLayout layout = {
        QStringLiteral("NOTASEN1.TXT"),
        {
            { QStringLiteral("nrnf"), FieldRule::Int6, 6 },
            { QStringLiteral("data_emissao"), FieldRule::Date, 8 },
            { QStringLiteral("cnpjcpf"), FieldRule::Z, 14 },
            { QStringLiteral("codigo_produto"), FieldRule::Z, 14 },
            { QStringLiteral("quantidade_cabecas"), FieldRule::Z, 5 },
            { QStringLiteral("peso_vivo_cabeca"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("peso_da_carcaca"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("preco_por_quilo"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("numero_item_NF"), FieldRule::Z, 3 },
            { QStringLiteral("inscricao_estadual"), FieldRule::IE, 14 },
            { QStringLiteral("data_abate"), FieldRule::Date, 8 },
            { QStringLiteral("tipo_peso"), FieldRule::AsIs, 1 },
            { QStringLiteral("codigo_natureza_operacao"), FieldRule::S, 4 },
            { QStringLiteral("aliquota_icms"), FieldRule::Dec3_2, 6 },
        },
        { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf"), QStringLiteral("numero_item_NF") },
    };
    return layout;
}

// A line has 92 characters when each value fits. The state registration is not cut, so one longer
// than 14 without its dots and slashes shifts the operation code after it.
const FileLayout &layoutNotasSai()
{
    static const FileLayout layout = {
        QStringLiteral("NOTASSAI.TXT"),
        {
            { QStringLiteral("nrnf"), FieldRule::ZCut, 6 },
            { QStringLiteral("data_emissao"), FieldRule::Date, 8 },
            { QStringLiteral("cnpjcpf"), FieldRule::ZCut, 14 },
            { QStringLiteral("valor_total"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("valor_icms"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("icms_st"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("operacao_categoria"), FieldRule::AsIs, 1 },
            { QStringLiteral("inscricao_estadual"), FieldRule::IE, 14 },
            { QStringLiteral("codigo_natureza_operacao"), FieldRule::S, 4 },
        },
        { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf") },
    };
    return layout;
}

// A line has 115 characters when each value fits. The item number is in the key because the items
// of one invoice share nrnf and cnpjcpf.
const FileLayout &layoutNotasSaiFilho()
{
    static const FileLayout layout = {
        QStringLiteral("NOTASSA1.TXT"),
        {
            { QStringLiteral("nrnf"), FieldRule::ZCut, 6 },
            { QStringLiteral("data_emissao"), FieldRule::Date, 8 },
            { QStringLiteral("cnpjcpf"), FieldRule::ZCut, 14 },
            { QStringLiteral("codigo_produto"), FieldRule::ZCut, 14 },
            { QStringLiteral("quantidade"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("peso"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("valor_unitario"), FieldRule::Dec12_2, 15 },
            { QStringLiteral("operacao_categoria"), FieldRule::AsIs, 1 },
            { QStringLiteral("numero_item_NF"), FieldRule::Z, 3 },
            { QStringLiteral("inscricao_estadual"), FieldRule::IE, 14 },
            { QStringLiteral("codigo_natureza_operacao"), FieldRule::S, 4 },
            { QStringLiteral("aliquota_icms_nfe"), FieldRule::Dec3_2, 6 },
        },
        { QStringLiteral("nrnf"), QStringLiteral("cnpjcpf"), QStringLiteral("numero_item_NF") },
    };
    return layout;
}

const QList<const FileLayout *> &agregarLayouts()
{
    // Calling the six functions here builds their tables before their addresses are stored. A new
    // layout must be added to this list, in its writing place, to appear in agregarFileNames.
    static const QList<const FileLayout *> layouts = { &layoutEmpresas(), &layoutProdutos(),
        &layoutNotasEnt(), &layoutNotasEntFilho(), &layoutNotasSai(), &layoutNotasSaiFilho() };
    return layouts;
}

QStringList agregarFileNames()
{
    QStringList names;
    for (const FileLayout *layout : agregarLayouts())
        names << layout->fileName;
    return names;
}

} // namespace agregar::format
