/*
  VIRNO suite database: schema.

  Tables, indexes, foreign keys, sequences and views of the suite that the
  point-of-sale payment-method catalogue reads and writes. Run once on an
  empty database, before demo_data.sql.

  Dialect: the Oracle SQL of the suite, as accepted by the embedded engine.
  - every object is schema qualified (VIRNO, VIRNO_PDV, VIRNO_FIN, VIRNO_FIS),
  - unique keys are unique indexes (UK_...), foreign keys are added by
    ALTER TABLE after all tables exist (FK_...), primary keys are named PK_...,
  - flags are NUMBER(1) holding 1 (on) or 0 (off),
  - value lists that a column must respect (kinds, types, situations) are
    noted in comments: the package routines and the screens enforce them.

  Order: VIRNO_FIS, VIRNO_FIN, VIRNO_PDV, VIRNO tables, then indexes, foreign
  keys, sequences and views.
*/


/* ==========================================================================
   VIRNO_FIS: companies and accounting
   ========================================================================== */

-- Companies of the group. LOGOTIPO holds the picture printed on listings
-- (a bitmap image, BMP or PNG).
CREATE TABLE VIRNO_FIS.EMPRESA (
  CODIGO_EMPRESA                 NUMBER(4)       NOT NULL,
  RAZAO_SOCIAL                   VARCHAR2(100)   NOT NULL,
  NOME_FANTASIA                  VARCHAR2(60),
  CNPJ                           VARCHAR2(18),
  LOGOTIPO                       BLOB,
  CONSTRAINT PK_EMPRESA PRIMARY KEY (CODIGO_EMPRESA)
);

-- Accounting postings that the online accounting (CTB_ONLINE) could not
-- make. The package routine grava_inconsistencia copies these rows into
-- INCONSISTENCIA_CONTABILIZACAO, which the inconsistency window lists.
CREATE TABLE VIRNO_FIS.CONTABILIZACAO_PENDENTE (
  ID_CONTABILIZACAO_PENDENTE     NUMBER(10)      NOT NULL,
  CODIGO_EMPRESA                 NUMBER(4)       NOT NULL,
  DATA                           DATE            NOT NULL,
  CHAVE                          NUMBER(15),
  ESPECIE                        VARCHAR2(60),
  DOCUMENTO                      VARCHAR2(60),
  DESCRICAO_ERRO                 VARCHAR2(4000),
  CONSTRAINT PK_CONTABILIZACAO_PENDENTE PRIMARY KEY (ID_CONTABILIZACAO_PENDENTE)
);

-- Accounting inconsistencies of the current error, filled by
-- grava_inconsistencia and emptied after the inconsistency window closes.
CREATE TABLE VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO (
  ID_INCONSISTENCIA              NUMBER(10)      NOT NULL,
  CODIGO_EMPRESA                 NUMBER(4)       NOT NULL,
  DATA                           DATE            NOT NULL,
  CHAVE                          NUMBER(15),
  ESPECIE                        VARCHAR2(60),
  DOCUMENTO                      VARCHAR2(60),
  DESCRICAO_ERRO                 VARCHAR2(4000),
  CONSTRAINT PK_INCONSISTENCIA_CONTAB PRIMARY KEY (ID_INCONSISTENCIA)
);


/* ==========================================================================
   VIRNO_FIN: financial settings
   ========================================================================== */

-- Collection kinds (how a receivable is collected).
CREATE TABLE VIRNO_FIN.ESPECIE_COBRANCA (
  ID_ESPECIE_COBRANCA            NUMBER(6)       NOT NULL,
  DESCRICAO                      VARCHAR2(60)    NOT NULL,
  CONSTRAINT PK_ESPECIE_COBRANCA PRIMARY KEY (ID_ESPECIE_COBRANCA)
);

-- Settlement kinds.
--   TIPO     C Cheque Pré-Datado, B Banco, N Cancelamento, D A Vista,
--            F Desconto Folha, V Conversão, P Nota Promissória
--   RECEBER  1 = used for receivables (Contas a Receber), 0 = for payables
CREATE TABLE VIRNO_FIN.TIPO_BAIXA (
  CODIGO_TIPO_BAIXA              NUMBER(6)       NOT NULL,
  DESCRICAO                      VARCHAR2(60)    NOT NULL,
  TIPO                           CHAR(1)         NOT NULL,
  RECEBER                        NUMBER(1)       DEFAULT 0 NOT NULL,
  CONSTRAINT PK_TIPO_BAIXA PRIMARY KEY (CODIGO_TIPO_BAIXA)
);

-- Kinds of bank movement. TIPO: C = credit, D = debit.
CREATE TABLE VIRNO_FIN.ESPECIE_MOVIMENTO (
  CODIGO_ESPECIE_MOVIMENTO       NUMBER(6)       NOT NULL,
  DESCRICAO                      VARCHAR2(60)    NOT NULL,
  TIPO                           CHAR(1)         NOT NULL,
  CONSTRAINT PK_ESPECIE_MOVIMENTO PRIMARY KEY (CODIGO_ESPECIE_MOVIMENTO)
);

-- Bank history codes. A payment method may only use a history whose
-- movement kind is a credit (TIPO C) and that does not generate undefined
-- credit (GERA_CREDITO_INDEFINIDO 0), and that is none of the cash-register
-- histories of VIRNO_PDV.PARAMETRO_EMPRESA.
CREATE TABLE VIRNO_FIN.HISTORICO_BANCARIO (
  CODIGO_HISTORICO_BANCARIO      NUMBER(6)       NOT NULL,
  DESCRICAO                      VARCHAR2(60)    NOT NULL,
  CODIGO_ESPECIE_MOVIMENTO       NUMBER(6)       NOT NULL,
  GERA_CREDITO_INDEFINIDO        NUMBER(1)       DEFAULT 0 NOT NULL,
  CONSTRAINT PK_HISTORICO_BANCARIO PRIMARY KEY (CODIGO_HISTORICO_BANCARIO)
);

-- Payment means of the electronic fiscal documents (NF-e / NFC-e, field
-- tPag), as published by the tax authority (SEFAZ). Read through the view
-- V_MEIO_PAGAMENTO_NFE.
CREATE TABLE VIRNO_FIN.MEIO_PAGAMENTO_NFE (
  CODIGO                         VARCHAR2(2)     NOT NULL,
  DESCRICAO                      VARCHAR2(100)   NOT NULL,
  CONSTRAINT PK_MEIO_PAGAMENTO_NFE PRIMARY KEY (CODIGO)
);


/* ==========================================================================
   VIRNO_PDV: point of sale
   ========================================================================== */

-- Payment methods offered by the point-of-sale registers.
--   CODIGO_FORMA_PAGAMENTO  1 to 6 are the standard records of the system
--   TIPO_PAGAMENTO          1 Dinheiro, 2 Cheque, 3 Cartão, 4 Outros,
--                           6 Duplicata, 7 Voucher, 8 Ticket, 9 PIX,
--                           10 Boleto, 11 A Prazo (there is no kind 5),
--                           kinds 7 and 8 at most once each
--   CODIGO_FORMA_PGTO_SEFAZ a CODIGO of VIRNO_FIN.V_MEIO_PAGAMENTO_NFE
--   DESC_MEIO_PAGAMENTO_SEFAZ only with SEFAZ code 99 (Outros), else NULL
--   CNPJ_PAGAMENTO          as edited through the CNPJ mask of CONFIG_VIRNO
-- No foreign key to ESPECIE_COBRANCA or TIPO_BAIXA on purpose: the list
-- keeps showing a payment method whose collection or settlement kind has
-- been removed from the financial tables.
CREATE TABLE VIRNO_PDV.FORMA_PAGAMENTO (
  ID_FORMA_PAGAMENTO             NUMBER(10)      NOT NULL,
  CODIGO_FORMA_PAGAMENTO         NUMBER(6)       NOT NULL,
  DESCRICAO                      VARCHAR2(60)    NOT NULL,
  TIPO_PAGAMENTO                 NUMBER(2)       NOT NULL,
  ATIVO                          NUMBER(1)       DEFAULT 1 NOT NULL,
  ID_ESPECIE_COBRANCA            NUMBER(6)       NOT NULL,
  CODIGO_HISTORICO_BANCARIO      NUMBER(6),
  CODIGO_TIPO_BAIXA              NUMBER(6),
  CODIGO_FORMA_PGTO_SEFAZ        VARCHAR2(2)     DEFAULT '99' NOT NULL,
  INCLUIR_NO_FECHAMENTO          NUMBER(1)       DEFAULT 1,
  DESC_MEIO_PAGAMENTO_SEFAZ      VARCHAR2(60),
  LIQUIDA_TITULO_DATA_EMISSAO    NUMBER(1)       DEFAULT 0,
  PAGAMENTO_INTEGRADO_AUTOMACAO  NUMBER(1)       DEFAULT 0,
  CNPJ_PAGAMENTO                 VARCHAR2(18),
  CONSTRAINT PK_FORMA_PAGAMENTO PRIMARY KEY (ID_FORMA_PAGAMENTO)
);

-- Point-of-sale parameters of a company. The four SEQUENCIAL_HIST_ columns
-- are the bank history codes of the cash-register movements (opening,
-- closing, withdrawal, supply). Registers of a company without a row here
-- are not examined by the change guard of the payment-method catalogue.
CREATE TABLE VIRNO_PDV.PARAMETRO_EMPRESA (
  CODIGO_EMPRESA                 NUMBER(4)       NOT NULL,
  SEQUENCIAL_HIST_ABERTURA       NUMBER(6),
  SEQUENCIAL_HIST_FECHAMENTO     NUMBER(6),
  SEQUENCIAL_HIST_SANGRIA        NUMBER(6),
  SEQUENCIAL_HIST_SUPRIMENTOS    NUMBER(6),
  CONSTRAINT PK_PARAMETRO_EMPRESA PRIMARY KEY (CODIGO_EMPRESA)
);

-- Point-of-sale registers.
--   CODIGO_PDV       the number shown to users, unique within a company
--   MODO_INTEGRACAO  ONLINE (examined in the central tables) or OFFLINE
--                    (examined through its own web service IsDM)
--   ATIVO            1 = active; NULL or 0 = inactive
--   WS_WSZOLK_       endpoint of the IsDM web service of an OFFLINE register:
--                    SERVICO service name and PORTA port name inside the
--                    WSDL document, URL direct address, HOST WSDL address
CREATE TABLE VIRNO_PDV.PDV (
  SEQUENCIAL_PDV                 NUMBER(10)      NOT NULL,
  CODIGO_EMPRESA                 NUMBER(4)       NOT NULL,
  CODIGO_PDV                     NUMBER(6)       NOT NULL,
  MODO_INTEGRACAO                VARCHAR2(10)    DEFAULT 'ONLINE' NOT NULL,
  ATIVO                          NUMBER(1),
  WS_WSZOLK_SERVICO              VARCHAR2(100),
  WS_WSZOLK_URL                  VARCHAR2(255),
  WS_WSZOLK_HOST                 VARCHAR2(255),
  WS_WSZOLK_PORTA                VARCHAR2(100),
  CONSTRAINT PK_PDV PRIMARY KEY (SEQUENCIAL_PDV)
);

-- Cash-register closings. DATA_ABERTURA to DATA_FECHAMENTO is the span of
-- the cash session. ID_FECHAMENTO_OFFLINE is the closing id given by the
-- store of an OFFLINE register (NULL for ONLINE registers).
CREATE TABLE VIRNO_PDV.FECHAMENTO (
  ID_FECHAMENTO                  NUMBER(10)      NOT NULL,
  SEQUENCIAL_PDV                 NUMBER(10)      NOT NULL,
  DATA_ABERTURA                  DATE            NOT NULL,
  DATA_FECHAMENTO                DATE,
  ID_FECHAMENTO_OFFLINE          NUMBER(10),
  CONSTRAINT PK_FECHAMENTO PRIMARY KEY (ID_FECHAMENTO)
);

-- Cash-register openings. SITUACAO: A = open, F = closed.
CREATE TABLE VIRNO_PDV.ABERTURA (
  ID_ABERTURA                    NUMBER(10)      NOT NULL,
  SEQUENCIAL_PDV                 NUMBER(10)      NOT NULL,
  DATA_ABERTURA                  DATE            NOT NULL,
  SITUACAO                       CHAR(1)         DEFAULT 'A' NOT NULL,
  CONSTRAINT PK_ABERTURA PRIMARY KEY (ID_ABERTURA)
);

-- Sales coupons (receipts). A coupon is covered by a closing when
-- ID_FECHAMENTO or ID_FECHAMENTO_OFFLINE is set, or when CRIACAO_DATA lies
-- inside the span of a closing of its register. ID_CUPOM_OFFLINE is the
-- coupon id given by the store of an OFFLINE register.
CREATE TABLE VIRNO_PDV.CUPOM (
  ID_CUPOM                       NUMBER(12)      NOT NULL,
  SEQUENCIAL_PDV                 NUMBER(10)      NOT NULL,
  ID_FECHAMENTO                  NUMBER(10),
  ID_FECHAMENTO_OFFLINE          NUMBER(10),
  ID_CUPOM_OFFLINE               NUMBER(12),
  CRIACAO_DATA                   DATE            NOT NULL,
  VALOR_TOTAL                    NUMBER(15,2),
  CONSTRAINT PK_CUPOM PRIMARY KEY (ID_CUPOM)
);

-- Reception queue of the closings sent by OFFLINE registers. An entry whose
-- ID_FECHAMENTO_OFFLINE is not yet in FECHAMENTO is a closing still being
-- received.
CREATE TABLE VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO (
  ID_FILA                        NUMBER(10)      NOT NULL,
  SEQUENCIAL_PONTO_VENDA         NUMBER(10)      NOT NULL,
  DATA                           DATE            NOT NULL,
  ID_FECHAMENTO_OFFLINE          NUMBER(10),
  CONSTRAINT PK_FILA_RECEPCAO_FECHAMENTO PRIMARY KEY (ID_FILA)
);


/* ==========================================================================
   VIRNO: suite configuration, permissions and error texts
   ========================================================================== */

-- Suite configuration, one row. The masks use the suite edit-mask syntax
-- "mask;save literals;blank character": 0 digit, 9 optional digit,
-- A letter or digit, a optional letter or digit, L letter, other
-- characters literal. The CNPJ mask admits the alphanumeric CNPJ.
CREATE TABLE VIRNO.CONFIG_VIRNO (
  ID_CONFIG                      NUMBER(4)       NOT NULL,
  MASCARA_CNPJ                   VARCHAR2(40),
  MASCARA_CPF                    VARCHAR2(40),
  -- Seconds a point-of-sale register's web service may take to answer, 1 to 300; 10 when
  -- empty or outside that range. The suite's own databases lack this column (also 10).
  TEMPO_LIMITE_WS_PDV            NUMBER(5),
  CONSTRAINT PK_CONFIG_VIRNO PRIMARY KEY (ID_CONFIG)
);

-- Permission flags by connection user name (upper case), read by
-- PKG_VIRNO.GET_NO_INSERT, GET_NO_UPDATE and GET_NO_DELETE: 1 forbids the
-- action. A user without a row has full rights.
CREATE TABLE VIRNO.USUARIO_PERMISSAO (
  USUARIO                        VARCHAR2(30)    NOT NULL,
  NO_INSERT                      NUMBER(1)       DEFAULT 0 NOT NULL,
  NO_UPDATE                      NUMBER(1)       DEFAULT 0 NOT NULL,
  NO_DELETE                      NUMBER(1)       DEFAULT 0 NOT NULL,
  CONSTRAINT PK_USUARIO_PERMISSAO PRIMARY KEY (USUARIO)
);

-- Texts of PKG_ERRO.MENSAGEM_ERRO. PADRAO is looked for as a substring of
-- the raw error text (a constraint name or an ORA- code); among the
-- patterns found, the one with the lowest PRIORIDADE gives the message.
-- Constraint names use 10 to 99, ORA- codes 100 and above.
CREATE TABLE VIRNO.ERRO_MENSAGEM (
  ID_ERRO_MENSAGEM               NUMBER(6)       NOT NULL,
  PADRAO                         VARCHAR2(100)   NOT NULL,
  MENSAGEM                       VARCHAR2(400)   NOT NULL,
  PRIORIDADE                     NUMBER(4)       DEFAULT 100,
  CONSTRAINT PK_ERRO_MENSAGEM PRIMARY KEY (ID_ERRO_MENSAGEM)
);


/* ==========================================================================
   Unique keys and indexes
   ========================================================================== */

-- The code shown to users is unique.
CREATE UNIQUE INDEX VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO
  ON VIRNO_PDV.FORMA_PAGAMENTO (CODIGO_FORMA_PAGAMENTO);

-- At most one payment method of kind 7 (Voucher) and one of kind 8 (Ticket).
CREATE UNIQUE INDEX VIRNO_PDV.UK_FORMA_PAGAMENTO_TIPO_UNICO
  ON VIRNO_PDV.FORMA_PAGAMENTO (TIPO_PAGAMENTO)
  WHERE TIPO_PAGAMENTO IN (7, 8);

-- A register number occurs once in a company.
CREATE UNIQUE INDEX VIRNO_PDV.UK_PDV_EMPRESA_CODIGO
  ON VIRNO_PDV.PDV (CODIGO_EMPRESA, CODIGO_PDV);

CREATE INDEX VIRNO_PDV.IX_CUPOM_PDV_DATA
  ON VIRNO_PDV.CUPOM (SEQUENCIAL_PDV, CRIACAO_DATA);

CREATE INDEX VIRNO_PDV.IX_ABERTURA_PDV_SITUACAO
  ON VIRNO_PDV.ABERTURA (SEQUENCIAL_PDV, SITUACAO);

CREATE INDEX VIRNO_PDV.IX_FECHAMENTO_PDV
  ON VIRNO_PDV.FECHAMENTO (SEQUENCIAL_PDV);

CREATE INDEX VIRNO_PDV.IX_FECHAMENTO_OFFLINE
  ON VIRNO_PDV.FECHAMENTO (ID_FECHAMENTO_OFFLINE);

CREATE INDEX VIRNO_PDV.IX_FILA_RECEPCAO_PDV
  ON VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO (SEQUENCIAL_PONTO_VENDA);

-- One text per pattern.
CREATE UNIQUE INDEX VIRNO.UK_ERRO_MENSAGEM_PADRAO
  ON VIRNO.ERRO_MENSAGEM (PADRAO);


/* ==========================================================================
   Foreign keys
   ========================================================================== */

ALTER TABLE VIRNO_FIN.HISTORICO_BANCARIO ADD CONSTRAINT FK_HISTORICO_ESPECIE_MOV
  FOREIGN KEY (CODIGO_ESPECIE_MOVIMENTO) REFERENCES VIRNO_FIN.ESPECIE_MOVIMENTO (CODIGO_ESPECIE_MOVIMENTO);

ALTER TABLE VIRNO_PDV.FORMA_PAGAMENTO ADD CONSTRAINT FK_FORMA_PAGAMENTO_HISTORICO
  FOREIGN KEY (CODIGO_HISTORICO_BANCARIO) REFERENCES VIRNO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO);

ALTER TABLE VIRNO_PDV.PARAMETRO_EMPRESA ADD CONSTRAINT FK_PARAMETRO_EMPRESA_EMPRESA
  FOREIGN KEY (CODIGO_EMPRESA) REFERENCES VIRNO_FIS.EMPRESA (CODIGO_EMPRESA);

ALTER TABLE VIRNO_PDV.PARAMETRO_EMPRESA ADD CONSTRAINT FK_PARAMETRO_HIST_ABERTURA
  FOREIGN KEY (SEQUENCIAL_HIST_ABERTURA) REFERENCES VIRNO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO);

ALTER TABLE VIRNO_PDV.PARAMETRO_EMPRESA ADD CONSTRAINT FK_PARAMETRO_HIST_FECHAMENTO
  FOREIGN KEY (SEQUENCIAL_HIST_FECHAMENTO) REFERENCES VIRNO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO);

ALTER TABLE VIRNO_PDV.PARAMETRO_EMPRESA ADD CONSTRAINT FK_PARAMETRO_HIST_SANGRIA
  FOREIGN KEY (SEQUENCIAL_HIST_SANGRIA) REFERENCES VIRNO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO);

ALTER TABLE VIRNO_PDV.PARAMETRO_EMPRESA ADD CONSTRAINT FK_PARAMETRO_HIST_SUPRIMENTOS
  FOREIGN KEY (SEQUENCIAL_HIST_SUPRIMENTOS) REFERENCES VIRNO_FIN.HISTORICO_BANCARIO (CODIGO_HISTORICO_BANCARIO);

ALTER TABLE VIRNO_PDV.PDV ADD CONSTRAINT FK_PDV_EMPRESA
  FOREIGN KEY (CODIGO_EMPRESA) REFERENCES VIRNO_FIS.EMPRESA (CODIGO_EMPRESA);

ALTER TABLE VIRNO_PDV.FECHAMENTO ADD CONSTRAINT FK_FECHAMENTO_PDV
  FOREIGN KEY (SEQUENCIAL_PDV) REFERENCES VIRNO_PDV.PDV (SEQUENCIAL_PDV);

ALTER TABLE VIRNO_PDV.ABERTURA ADD CONSTRAINT FK_ABERTURA_PDV
  FOREIGN KEY (SEQUENCIAL_PDV) REFERENCES VIRNO_PDV.PDV (SEQUENCIAL_PDV);

ALTER TABLE VIRNO_PDV.CUPOM ADD CONSTRAINT FK_CUPOM_PDV
  FOREIGN KEY (SEQUENCIAL_PDV) REFERENCES VIRNO_PDV.PDV (SEQUENCIAL_PDV);

ALTER TABLE VIRNO_PDV.CUPOM ADD CONSTRAINT FK_CUPOM_FECHAMENTO
  FOREIGN KEY (ID_FECHAMENTO) REFERENCES VIRNO_PDV.FECHAMENTO (ID_FECHAMENTO);

ALTER TABLE VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO ADD CONSTRAINT FK_FILA_RECEPCAO_PDV
  FOREIGN KEY (SEQUENCIAL_PONTO_VENDA) REFERENCES VIRNO_PDV.PDV (SEQUENCIAL_PDV);


/* ==========================================================================
   Sequences (each starts above the keys of the demo data)
   ========================================================================== */

-- Key of a new payment method (ID_FORMA_PAGAMENTO).
CREATE SEQUENCE VIRNO_PDV.SQ_FORMA_PAGAMENTO START WITH 1000 INCREMENT BY 1;

CREATE SEQUENCE VIRNO_PDV.SQ_PDV START WITH 100 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_PDV.SQ_CUPOM START WITH 100000 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_PDV.SQ_ABERTURA START WITH 1000 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_PDV.SQ_FECHAMENTO START WITH 1000 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_PDV.SQ_FILA_RECEPCAO_FECHAMENTO START WITH 1000 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_FIS.SQ_CONTABILIZACAO_PENDENTE START WITH 1000 INCREMENT BY 1;
CREATE SEQUENCE VIRNO_FIS.SQ_INCONSISTENCIA_CONTAB START WITH 1 INCREMENT BY 1;
CREATE SEQUENCE VIRNO.SQ_ERRO_MENSAGEM START WITH 1000 INCREMENT BY 1;


/* ==========================================================================
   Views
   ========================================================================== */

-- Payment means of the electronic fiscal documents (SEFAZ code and text).
CREATE VIEW VIRNO_FIN.V_MEIO_PAGAMENTO_NFE AS
SELECT CODIGO,
       DESCRICAO
  FROM VIRNO_FIN.MEIO_PAGAMENTO_NFE;
