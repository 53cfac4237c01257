/*
 * Supplies the SQL text that the product configuration and the import run on the ERP database,
 * each statement as a list of lines. A function builds its list on the first call and then keeps
 * handing out a reference to that same constant list, so a caller that alters a statement needs
 * its own copy, as ProdutoAgregarConfiguracao takes of Q_Produtos. Values stay named placeholders,
 * whose names the callers must bind. The link and unlink updates hold no COMMIT, while the
 * import's insert and update are PL/SQL blocks that end with one.
 */
#include "products/ProductStatements.h"

namespace agregar::products {

// Two branches for one company and period are stacked: products on invoices, then materials on
// entry notes. Nothing is aggregated; each GROUP BY folds a product's many movements into one row.
// A product with both kinds of movement still gives two rows, as union all keeps duplicates. In
// both branches pa is outer-joined, so an unlinked product is listed with null AGREGAR columns
// instead of vanishing.
const QStringList &Q_Produtos()
{
    // The lines must be joined with line breaks, since a "--" line would otherwise comment out the
    // SQL behind it. The marker follows the last condition of each WHERE, so a filter put there
    // has to begin with AND. In the second branch pr is outer-joined to the material, which keeps
    // a material without a product record, its sequencial_produto null. The final to_number puts 9
    // before 10, unlike text order, and needs numeric codes from both branches.
    static const QStringList lines = {
        QStringLiteral("select * from ("),
        QStringLiteral("-- Vendas"),
        QStringLiteral("select pr.sequencial_produto,"),
        QStringLiteral("       pr.codigo_produto codigo_produto,"),
        QStringLiteral("       pr.descricao descricao_produto,"),
        QStringLiteral("       pr.id_produto_agregar,"),
        QStringLiteral("       pa.codigo_agregar,"),
        QStringLiteral("       pa.descricao descricao_produto_agregar"),
        QStringLiteral("  from vorta_ven.produto pr,"),
        QStringLiteral("       vorta_ven.v_relacao_faturamento nf,"),
        QStringLiteral("       vorta_fin.cliente c,"),
        QStringLiteral("       vorta_ven.produto_agregar pa"),
        QStringLiteral(" where pa.id_produto_agregar(+) = pr.id_produto_agregar"),
        QStringLiteral("   and pr.sequencial_produto = nf.sequencial_produto"),
        QStringLiteral("   and c.uf <> 'EX'"),
        QStringLiteral("   and c.codigo_cliente  = nf.codigo_cliente"),
        QStringLiteral("   and nf.situacao       not in ('C','D')"),
        QStringLiteral("   and nf.codigo_empresa = :codigo_empresa"),
        QStringLiteral("   and nf.data_faturamento between :data_ini and :data_fim"),
        QStringLiteral("   /*FILTRO_PRODUTOS*/"),
        QStringLiteral("GROUP BY pr.sequencial_produto,"),
        QStringLiteral("         pr.codigo_produto,"),
        QStringLiteral("         pr.descricao,"),
        QStringLiteral("         pr.id_produto_agregar,"),
        QStringLiteral("         pa.codigo_agregar,"),
        QStringLiteral("         pa.descricao "),
        QStringLiteral(""),
        QStringLiteral(" union all"),
        QStringLiteral(""),
        QStringLiteral("-- Matéria-prima"),
        QStringLiteral("select pr.sequencial_produto,"),
        QStringLiteral("       to_char(eg.codigo_material_recebimento) codigo_produto,"),
        QStringLiteral("       mat_rec.nome descricao_produto,"),
        QStringLiteral("       pr.id_produto_agregar,"),
        QStringLiteral("       pa.codigo_agregar,"),
        QStringLiteral("       pa.descricao descricao_produto_agregar"),
        QStringLiteral("  from vorta_ven.produto pr,"),
        QStringLiteral("       vorta_mat.nota_entrada ne,"),
        QStringLiteral("       vorta_pec.acerto a,"),
        QStringLiteral("       vorta_pec.item_especie_nota ie,"),
        QStringLiteral("       vorta_pec.especie_gado eg,"),
        QStringLiteral("       vorta_mat.material mat_rec,"),
        QStringLiteral("       vorta_ven.produto_agregar pa"),
        QStringLiteral(" where pa.id_produto_agregar(+)   = pr.id_produto_agregar"),
        QStringLiteral("   and pr.codigo_material(+)      = mat_rec.codigo_material"),
        QStringLiteral("   and mat_rec.codigo_material    = eg.codigo_material_recebimento"),
        QStringLiteral("   and eg.id_especie_gado         = ie.id_especie_gado"),
        QStringLiteral("   and ie.sequencial_nota_entrada = ne.sequencial_nota_entrada"),
        QStringLiteral("   and a.sequencial_nota_entrada  = ne.sequencial_nota_entrada"),
        QStringLiteral("   and ne.situacao       not in ('C','D')"),
        QStringLiteral("   and ne.codigo_empresa          = :codigo_empresa"),
        QStringLiteral("   and ne.data_emissao between :data_ini and :data_fim"),
        QStringLiteral("   /*FILTRO_PRODUTOS*/"),
        QStringLiteral("GROUP BY pr.sequencial_produto,"),
        QStringLiteral("         to_char(eg.codigo_material_recebimento),"),
        QStringLiteral("         mat_rec.nome,"),
        QStringLiteral("         pr.id_produto_agregar,"),
        QStringLiteral("         pa.codigo_agregar,"),
        QStringLiteral("         pa.descricao"),
        QStringLiteral(""),
        QStringLiteral(") t"),
        QStringLiteral("order by to_number(codigo_produto)"),
    };
    return lines;
}

// The label is built in SQL: code 5 gives '( 05) ' and then the name, the blank being the place
// to_char keeps for the sign. The outer ORDER BY sorts by that label, so the code counts before
// the name: '( 05) Z' precedes '( 12) A'. The inner join to parametros leaves out a company
// without a row there.
const QStringList &Q_Empresa()
{
    static const QStringList lines = {
        QStringLiteral("select * from("),
        QStringLiteral("select e.codigo_empresa,"),
        QStringLiteral("       '('||to_char(e.codigo_empresa,'09')||') '||e.razao_social razao_social,"),
        QStringLiteral("       e.utiliza_proxy,"),
        QStringLiteral("       e.proxy,"),
        QStringLiteral("       e.porta_internet,"),
        QStringLiteral("       e.usuario_sintegra,"),
        QStringLiteral("       e.senha_sintegra,"),
        QStringLiteral("       e.host,"),
        QStringLiteral("       p.frete_padrao codigo_modalidade_frete,"),
        QStringLiteral("       p.tipo_nome_cliente,"),
        QStringLiteral(
            "       decode(p.tipo_nome_cliente, 'R', 'Razão Social', 'Nome Fantasia') desc_nome_cliente ,"),
        QStringLiteral("       NVL(P.EXPEDICAO_MANUAL_SIMPLIFICADA, 0) EXPEDICAO_MANUAL_SIMPLIFICADA"),
        QStringLiteral("from vorta_fis.empresa e,"),
        QStringLiteral("     vorta_ven.parametros p"),
        QStringLiteral("where e.codigo_empresa in (SELECT codigo_empresa FROM vorta.empresas_permitidas)"),
        QStringLiteral("  and e.codigo_empresa = p.codigo_empresa"),
        QStringLiteral(")order by razao_social"),
    };
    return lines;
}

// An unknown code gives no row, which lookupAgregarKey recognises by eof().
const QStringList &codeLookupStatement()
{
    static const QStringList lines = {
        QStringLiteral("   SELECT t.descricao ,                "),
        QStringLiteral("          t.ID_PRODUTO_AGREGAR         "),
        QStringLiteral("     FROM vorta_ven.produto_agregar t  "),
        QStringLiteral("    WHERE t.codigo_agregar = :codigo_agregar "),
    };
    return lines;
}

// Writes the key ID_PRODUTO_AGREGAR, not the code a clerk types, so a typed code goes through
// codeLookupStatement first. A SEQUENCIAL_PRODUTO that matches no product updates nothing and
// raises no SQL error.
const QStringList &linkStatement()
{
    static const QStringList lines = {
        QStringLiteral("  UPDATE VORTA_VEN.PRODUTO "),
        QStringLiteral("   SET ID_PRODUTO_AGREGAR  = :ID_PRODUTO_AGREGAR  "),
        QStringLiteral("  WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO "),
    };
    return lines;
}

// NULL is part of the text, so the product is the one value to bind.
const QStringList &unlinkStatement()
{
    static const QStringList lines = {
        QStringLiteral("  UPDATE VORTA_VEN.PRODUTO "),
        QStringLiteral("   SET ID_PRODUTO_AGREGAR  = NULL  "),
        QStringLiteral("  WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO "),
    };
    return lines;
}

const QStringList &importLookupStatement()
{
    static const QStringList lines
        = { QStringLiteral("SELECT ID_PRODUTO_AGREGAR "), QStringLiteral("  FROM vorta_ven.produto_agregar"),
              QStringLiteral(" WHERE CODIGO_AGREGAR = :CODIGO_AGREGAR") };
    return lines;
}

// Reads the whole table. The rows carry the key but not CODIGO_AGREGAR, so they are matched by
// ID_PRODUTO_AGREGAR.
const QStringList &importStoredRowsStatement()
{
    static const QStringList lines = { QStringLiteral("SELECT ID_PRODUTO_AGREGAR, DESCRICAO, ESPECIE, TIPO, "
                                                      "ALIQUOTA, SEXO, PAUTA"),
        QStringLiteral("  FROM vorta_ven.produto_agregar") };
    return lines;
}

// The block passes no ID_PRODUTO_AGREGAR for the new row. Its COMMIT ends the session's whole open
// transaction, not just this insert; a failing insert raises its error before the COMMIT is
// reached.
const QStringList &importInsertBlock()
{
    static const QStringList lines = {
        QStringLiteral("BEGIN"),
        QStringLiteral("  insert into vorta_ven.produto_agregar    "),
        QStringLiteral("                          (codigo_agregar, "),
        QStringLiteral("                           descricao,      "),
        QStringLiteral("                           especie,        "),
        QStringLiteral("                           tipo,           "),
        QStringLiteral("                           aliquota,       "),
        QStringLiteral("                           sexo,           "),
        QStringLiteral("                           pauta)          "),
        QStringLiteral("                        values             "),
        QStringLiteral("                          (:codigo_agregar,"),
        QStringLiteral("                           :descricao,     "),
        QStringLiteral("                           :especie,       "),
        QStringLiteral("                           :tipo,          "),
        QStringLiteral("                           :aliquota,      "),
        QStringLiteral("                           :sexo,          "),
        QStringLiteral("                           :pauta);        "),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END;"),
    };
    return lines;
}

// The id is used twice under one name: WHERE picks the row and SET writes the same value back, so
// the key stays while the code may change. An id that matches nothing changes no row, yet the
// block still commits without an error.
const QStringList &importUpdateBlock()
{
    static const QStringList lines = {
        QStringLiteral("BEGIN"),
        QStringLiteral("  update vorta_ven.produto_agregar "),
        QStringLiteral("     set id_produto_agregar = :id_produto_agregar, "),
        QStringLiteral("         codigo_agregar = :codigo_agregar, "),
        QStringLiteral("         descricao = :descricao, "),
        QStringLiteral("         especie = :especie, "),
        QStringLiteral("         tipo = :tipo, "),
        QStringLiteral("         aliquota = :aliquota, "),
        QStringLiteral("         sexo = :sexo, "),
        QStringLiteral("         pauta = :pauta  "),
        QStringLiteral("   where id_produto_agregar = :id_produto_agregar; "),
        QStringLiteral("  COMMIT;"),
        QStringLiteral("END;"),
    };
    return lines;
}

} // namespace agregar::products
