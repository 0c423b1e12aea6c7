min: 14.000000take_1_1+
5.000000take_1_2+
8.000000take_1_3+
7.000000take_1_4+
12.000000take_2_2+
6.000000take_2_3+
5.000000take_2_4+
7.000000take_3_1+
8.000000take_3_2+
3.000000take_3_3+
9.000000take_3_4+
4.000000take_4_2+
6.000000take_4_3+
10.000000take_4_4;
take_1_1+
take_1_2+
take_1_3+
take_1_4=1;
take_2_2+
take_2_3+
take_2_4=1;
take_3_1+
take_3_2+
take_3_3+
take_3_4=1;
take_4_2+
take_4_3+
take_4_4=1;
take_1_1+
take_3_1=1;
take_1_2+
take_2_2+
take_3_2+
take_4_2=1;
take_1_3+
take_2_3+
take_3_3+
take_4_3=1;
take_1_4+
take_2_4+
take_3_4+
take_4_4=1;
int take_1_1;
int take_1_2;
int take_1_3;
int take_1_4;
int take_2_2;
int take_2_3;
int take_2_4;
int take_3_1;
int take_3_2;
int take_3_3;
int take_3_4;
int take_4_2;
int take_4_3;
int take_4_4;
